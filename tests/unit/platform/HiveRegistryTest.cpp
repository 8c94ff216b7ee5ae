// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/HiveRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include "tests/unit/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString proxyKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class HiveRegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString userFile() const { return dir.path() + "/user/hkcu.reg"; }
    QString machineFile() const { return dir.path() + "/machine/hklm.reg"; }
    std::unique_ptr<HiveRegistry> open() { return std::make_unique<HiveRegistry>(userFile(), machineFile()); }
};

struct ValueCase {
    const char* name;
    QString valueName;
    RegValue value;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class HiveRoundTrip : public HiveRegistryTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(HiveRoundTrip, ValueSurvivesANewStore)
{
    const ValueCase& c = GetParam();
    ASSERT_TRUE(open()->writeValue(RegRoot::CurrentUser, proxyKey, c.valueName, c.value));
    auto again = open()->readValue(RegRoot::CurrentUser, proxyKey, c.valueName);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(*again == c.value);
    // Written again unchanged, the file stays the same text.
    const QByteArray before = readFile(userFile());
    ASSERT_TRUE(open()->writeValue(RegRoot::CurrentUser, proxyKey, c.valueName, *again));
    EXPECT_EQ(readFile(userFile()), before);
}

INSTANTIATE_TEST_SUITE_P(Types, HiveRoundTrip, ::testing::Values(
    ValueCase{"Sz", "ProxyServer", RegValue::sz("proxy.example:8080")},
    ValueCase{"SzEmpty", "Empty", RegValue::sz("")},
    ValueCase{"SzQuotesBackslashes", "Path \"q\" \\", RegValue::sz("C:\\a\\\"b\"\\")},
    ValueCase{"SzLineEnds", "Multi", RegValue::sz("one\r\ntwo\tthree")},
    ValueCase{"SzWithNuls", "Nul", RegValue::sz(QString::fromUtf16(u"\0a\0b\0", 5))},
    ValueCase{"SzUnicode", "U", RegValue::sz(QString::fromUtf8("\xc4\x8c\xc3\xa9 \xe2\x82\xac"))},
    ValueCase{"SzLooksLikeHeader", "H", RegValue::sz("[HKEY_CURRENT_USER\\x]")},
    ValueCase{"DefaultValue", "", RegValue::sz("default")},
    ValueCase{"Dword", "ProxyEnable", RegValue::dw(1)},
    ValueCase{"DwordMax", "Big", RegValue::dw(0xFFFFFFFFu)},
    ValueCase{"Binary", "Bin", RegValue::bin(QByteArray("\x00\x01\xfe\xff", 4))},
    ValueCase{"BinaryEmpty", "NoBytes", RegValue::bin(QByteArray())},
    ValueCase{"BinaryLong", "Long", RegValue::bin(QByteArray(3000, '\x5a'))}));

TEST_F(HiveRegistryTest, WritesTheExportFormat)
{
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable", RegValue::dw(0x1f)));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, proxyKey, "ProxyServer", RegValue::sz("a\"b\\c")));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, proxyKey, "", RegValue::sz("d")));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, proxyKey, "B", RegValue::bin("\xaa\xbb")));
    const QByteArray text = readFile(userFile());
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\r\n"));
    EXPECT_TRUE(text.contains("\"ProxyEnable\"=dword:0000001f\r\n"));
    EXPECT_TRUE(text.contains("\"ProxyServer\"=\"a\\\"b\\\\c\"\r\n"));
    EXPECT_TRUE(text.contains("@=\"d\"\r\n"));
    EXPECT_TRUE(text.contains("\"B\"=hex:aa,bb\r\n"));
}

TEST_F(HiveRegistryTest, ReadsAHandWrittenHive)
{
    QDir().mkpath(dir.path() + "/user");
    writeFile(userFile(),
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
              "; a comment\n"
              "[HKEY_CURRENT_USER\\Software\\A]\n"
              "\"Bin\"=hex:01,02,\\\n  03,04\n"
              "\"Exp\"=hex(2):25,00,41,00,25,00,00,00\n"
              "\"Multi\"=hex(7):61,00,00,00,00,00\n"
              "\"Gone\"=\"x\"\n"
              "\"Gone\"=-\n"
              "[-HKEY_CURRENT_USER\\Software\\B]\n");
    auto reg = open();
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "Software\\A", "Bin") == RegValue::bin("\x01\x02\x03\x04"));
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "Software\\A", "Exp") == RegValue::sz("%A%"));
    EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "Software\\A", "Gone"));
    EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, "software"));
    // A type the store does not model is kept as it was when the hive is written again.
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\A", "New", RegValue::dw(2)));
    const QByteArray text = readFile(userFile());
    EXPECT_TRUE(text.contains("\"Multi\"=hex(7):61,00,00,00,00,00\r\n"));
    EXPECT_TRUE(text.contains("\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n"));
}

TEST_F(HiveRegistryTest, KeysMatchWithoutCaseAndKeepTheirCase)
{
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\MyApp\\Sub", "Name", RegValue::sz("v")));
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "SOFTWARE\\myapp\\SUB", "NAME") == RegValue::sz("v"));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "software\\MYAPP", "other", RegValue::dw(3)));
    EXPECT_EQ(reg->subKeys(RegRoot::CurrentUser, "software"), QStringList{"MyApp"});
    EXPECT_EQ(reg->subKeys(RegRoot::CurrentUser, "Software\\MyApp"), QStringList{"Sub"});
    EXPECT_EQ(reg->valueNames(RegRoot::CurrentUser, "Software\\MyApp"), QStringList{"other"});
    // A value written again under another case keeps one entry.
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\MyApp", "OTHER", RegValue::dw(4)));
    EXPECT_EQ(reg->valueNames(RegRoot::CurrentUser, "Software\\MyApp").size(), 1);
    EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, "Software\\MyApp\\"));
    EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "Software\\MyAp"));
}

TEST_F(HiveRegistryTest, DeletesKeysWithEverythingBelowAndValues)
{
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\A\\B\\C", "x", RegValue::sz("1")));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\AB", "y", RegValue::sz("2")));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\A", "z", RegValue::sz("3")));

    EXPECT_TRUE(reg->deleteValue(RegRoot::CurrentUser, "Software\\A", "Z"));
    EXPECT_FALSE(reg->deleteValue(RegRoot::CurrentUser, "Software\\A", "z"));
    EXPECT_FALSE(reg->deleteValue(RegRoot::CurrentUser, "Software\\Missing", "z"));

    EXPECT_TRUE(reg->deleteKey(RegRoot::CurrentUser, "software\\a"));
    EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "Software\\A"));
    EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "Software\\A\\B\\C"));
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "Software\\AB", "y") == RegValue::sz("2"));
    EXPECT_FALSE(reg->deleteKey(RegRoot::CurrentUser, "Software\\A"));
    EXPECT_FALSE(reg->deleteKey(RegRoot::CurrentUser, ""));
    EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "Software\\A\\B\\C", "x"));
}

TEST_F(HiveRegistryTest, CreateKeyMakesParents)
{
    auto reg = open();
    ASSERT_TRUE(reg->createKey(RegRoot::CurrentUser, "Software\\P\\Q"));
    EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, "Software\\P"));
    EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, "Software\\P\\Q"));
    EXPECT_TRUE(reg->valueNames(RegRoot::CurrentUser, "Software\\P\\Q").isEmpty());
}

TEST_F(HiveRegistryTest, MalformedNamesAreRefused)
{
    auto reg = open();
    EXPECT_FALSE(reg->writeValue(RegRoot::CurrentUser, "Software\\\\A", "x", RegValue::sz("1")));
    EXPECT_FALSE(reg->writeValue(RegRoot::CurrentUser, "Soft\nware", "x", RegValue::sz("1")));
    EXPECT_FALSE(reg->writeValue(RegRoot::CurrentUser, "Software", "a\nb", RegValue::sz("1")));
    EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "Software\\\\A", "x"));
}

TEST_F(HiveRegistryTest, ClassesRootIsTheUsersSoftwareClasses)
{
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::ClassesRoot, ".wxm", "", RegValue::sz("WXM.File")));
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "Software\\Classes\\.wxm", "") == RegValue::sz("WXM.File"));
    EXPECT_EQ(reg->subKeys(RegRoot::ClassesRoot, ""), QStringList{".wxm"});
    EXPECT_TRUE(reg->deleteKey(RegRoot::ClassesRoot, ".wxm"));
    EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, "Software\\Classes"));
    EXPECT_FALSE(reg->deleteKey(RegRoot::ClassesRoot, ""));
}

TEST_F(HiveRegistryTest, MachineHiveIsSeparate)
{
    auto reg = open();
    ASSERT_TRUE(reg->writeValue(RegRoot::LocalMachine, "Software\\X", "v", RegValue::dw(7)));
    EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "Software\\X", "v"));
    EXPECT_TRUE(readFile(machineFile()).contains("[HKEY_LOCAL_MACHINE\\Software\\X]"));
}

TEST_F(HiveRegistryTest, UnwritablePlaceFailsTheWrite)
{
    // A hive below a plain file cannot be written, whoever we are.
    writeFile(dir.path() + "/plain", "x");
    HiveRegistry reg(userFile(), dir.path() + "/plain/hklm.reg");
    EXPECT_FALSE(reg.writeValue(RegRoot::LocalMachine, "Software\\X", "v", RegValue::dw(7)));
    EXPECT_FALSE(reg.createKey(RegRoot::LocalMachine, "Software\\X"));
    EXPECT_FALSE(reg.readValue(RegRoot::LocalMachine, "Software\\X", "v"));
}

TEST_F(HiveRegistryTest, CorruptHiveIsSetAsideNeverOverwritten)
{
    QDir().mkpath(dir.path() + "/user");
    // Nothing of it can be read: no header, no section, no value line.
    const QByteArray garbage("Registry Editor Version 5\r\nHKEY_CURRENT_USER\\S\r\n\"v\"=what\r\n");
    writeFile(userFile(), garbage);
    auto reg = open();

    EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "S", "v"));
    EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "S"));
    EXPECT_EQ(readFile(userFile()), garbage);   // reads change nothing

    testing::internal::CaptureStderr();
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "S", "n", RegValue::sz("new")));
    const std::string err = testing::internal::GetCapturedStderr();

    const QStringList aside = QDir(dir.path() + "/user").entryList({"hkcu.reg.corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.path() + "/user/" + aside[0]), garbage);
    EXPECT_NE(err.find(aside[0].toStdString()), std::string::npos) << err;
    EXPECT_NE(err.find(userFile().toStdString()), std::string::npos) << err;
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "S", "n") == RegValue::sz("new"));
    EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "S", "v"));
}

TEST_F(HiveRegistryTest, NotAHiveAtAllIsSetAsideToo)
{
    QDir().mkpath(dir.path() + "/user");
    writeFile(userFile(), QByteArray("\x7f" "ELF\0\0binary", 13));
    auto reg = open();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(reg->writeValue(RegRoot::CurrentUser, "S", "n", RegValue::dw(1)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(QDir(dir.path() + "/user").entryList({"hkcu.reg.corrupt-*"}, QDir::Files).size(), 1);
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "S", "n") == RegValue::dw(1));
}

TEST_F(HiveRegistryTest, LinesItCannotReadAreKeptAndTheRestStillServes)
{
    QDir().mkpath(dir.path() + "/user");
    const QByteArray odd[] = {
        "; edited by hand",
        "\"Broken\"=what",
        "ProxyEnable=1",
        "[HKEY_LOCAL_MACHINE\\Elsewhere]",
        "\"Other\"=dword:00000002",
        "[HKEY_CURRENT_USER\\No\\End",
        "\"Bytes\"=\"\xff\xfe raw\"",
    };
    writeFile(userFile(),
              "Windows Registry Editor Version 5.00\r\n" + odd[0] + "\r\n"
              "[HKEY_CURRENT_USER\\" + proxyKey.toUtf8() + "]\r\n"
              "\"ProxyServer\"=\"proxy.example:8080\"\r\n" + odd[1] + "\r\n" + odd[2] + "\r\n"
              "\"ProxyEnable\"=dword:00000001\r\n" + odd[3] + "\r\n" + odd[4] + "\r\n" + odd[5] + "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Tweaks]\r\n\"Type\"=\"wxm\"\r\n" + odd[6] + "\r\n");
    auto reg = open();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, proxyKey, "ProxyServer") == RegValue::sz("proxy.example:8080"));
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable") == RegValue::dw(1));
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "Software\\Tweaks", "Type") == RegValue::sz("wxm"));
    EXPECT_FALSE(reg->keyExists(RegRoot::CurrentUser, "Elsewhere"));

    // A write keeps every line it did not understand, and sets nothing aside.
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\Tweaks", "New", RegValue::dw(5)));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable", RegValue::dw(0)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(QDir(dir.path() + "/user").entryList({"hkcu.reg.corrupt-*"}, QDir::Files).isEmpty());
    const QByteArray text = readFile(userFile());
    for (const QByteArray& line : odd)
        EXPECT_TRUE(text.contains(line + "\r\n")) << line.constData();
    EXPECT_TRUE(*open()->readValue(RegRoot::CurrentUser, "Software\\Tweaks", "Type") == RegValue::sz("wxm"));
    EXPECT_TRUE(*open()->readValue(RegRoot::CurrentUser, "Software\\Tweaks", "New") == RegValue::dw(5));
    EXPECT_TRUE(*open()->readValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable") == RegValue::dw(0));
    // Said once, for the file, however often it is read.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(userFile().toStdString()), std::string::npos) << err;

    // Written again, the kept lines stay where they were: the text does not move.
    ASSERT_TRUE(open()->writeValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable", RegValue::dw(0)));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open()->writeValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable", RegValue::dw(0)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(userFile()), text);
}

TEST_F(HiveRegistryTest, AnUnfinishedBinaryLineNeitherSwallowsTheNextSectionNorJoinsLinesOnARewrite)
{
    QDir().mkpath(dir.path() + "/user");
    // A backslash asks for one more line of data, but a blank line or a section ends the value.
    writeFile(userFile(),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\A]\r\n\"Cut\"=hex:01,02,\\\r\n\r\n0,00\r\n"
              "\"Last\"=hex:01,\\\r\n"
              "[HKEY_CURRENT_USER\\B]\r\n\"Kept\"=dword:00000001\r\n");
    testing::internal::CaptureStderr();
    auto reg = open();
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "B", "Kept") == RegValue::dw(1));
    EXPECT_FALSE(reg->readValue(RegRoot::CurrentUser, "A", "Cut"));
    // Written twice: the kept lines come together after the values, and must not form a value.
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "A", "New", RegValue::dw(2)));
    const QByteArray once = readFile(userFile());
    ASSERT_TRUE(open()->writeValue(RegRoot::CurrentUser, "A", "New", RegValue::dw(2)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(userFile()), once);
    auto again = open();
    EXPECT_FALSE(again->readValue(RegRoot::CurrentUser, "A", "Cut"));
    EXPECT_FALSE(again->readValue(RegRoot::CurrentUser, "A", "Last"));
    EXPECT_TRUE(*again->readValue(RegRoot::CurrentUser, "B", "Kept") == RegValue::dw(1));
    EXPECT_TRUE(once.contains("0,00\r\n"));
}

TEST_F(HiveRegistryTest, ALockHeldTooLongFailsTheWriteAndKeepsTheFile)
{
    auto reg = std::make_unique<HiveRegistry>(userFile(), machineFile(), 300);
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "S", "v", RegValue::dw(1)));
    const QByteArray before = readFile(userFile());
    // A writer that stopped while holding the lock.
    const int fd = ::open(QFile::encodeName(userFile() + ".lock").constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto write = std::async(std::launch::async, [&] {
        return reg->writeValue(RegRoot::CurrentUser, "S", "v", RegValue::dw(2));
    });
    ASSERT_EQ(write.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the write waits for ever";
    EXPECT_FALSE(write.get());
    EXPECT_EQ(readFile(userFile()), before);
    // Still held: the next write does not wait again.
    EXPECT_FALSE(reg->writeValue(RegRoot::CurrentUser, "S", "v", RegValue::dw(3)));
    ::close(fd);
    // Once the writer lets go, writes go through again (as soon as the given-up wait has
    // let go of the lock too).
    bool written = false;
    for (int i = 0; i < 250 && !written; ++i) {
        written = reg->writeValue(RegRoot::CurrentUser, "S", "v", RegValue::dw(2));
        if (!written) QThread::msleep(20);
    }
    EXPECT_TRUE(written);
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "S", "v") == RegValue::dw(2));
}

QString keyPath(int parts)
{
    QStringList list;
    for (int i = 0; i < parts; ++i) list << QStringLiteral("k");
    return list.join(u'\\');
}

TEST_F(HiveRegistryTest, VeryDeepKeyPathsAreRefusedNotOverflowed)
{
    auto reg = open();
    EXPECT_FALSE(reg->createKey(RegRoot::CurrentUser, keyPath(100000)));
    EXPECT_FALSE(reg->writeValue(RegRoot::CurrentUser, keyPath(Hive::maxDepth + 1), "v", RegValue::dw(1)));
    ASSERT_TRUE(reg->createKey(RegRoot::CurrentUser, keyPath(Hive::maxDepth)));
    EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, keyPath(Hive::maxDepth)));
    EXPECT_TRUE(reg->keyExists(RegRoot::CurrentUser, keyPath(Hive::maxDepth - 1)));

    // The same path written by hand into the file is kept, not followed.
    QDir().mkpath(dir.path() + "/user");
    const QByteArray deep = "[HKEY_CURRENT_USER\\" + keyPath(100000).toUtf8() + "]";
    writeFile(userFile(), "Windows Registry Editor Version 5.00\r\n" + deep + "\r\n\"v\"=dword:00000001\r\n"
                          "[HKEY_CURRENT_USER\\S]\r\n\"w\"=dword:00000002\r\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(*reg->readValue(RegRoot::CurrentUser, "S", "w") == RegValue::dw(2));
    ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "S", "x", RegValue::dw(3)));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(readFile(userFile()).contains(deep + "\r\n"));
}

TEST(HiveRegistryFullDisk, AWriteOnAFullDiskFailsAndKeepsTheHiveWhole)
{
    SmallDisk disk("64k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting needs root";
    const QString user = disk.path() + "/hkcu.reg";
    HiveRegistry hive(user, disk.path() + "/hklm.reg");
    ASSERT_TRUE(hive.writeValue(RegRoot::CurrentUser, proxyKey, "ProxyServer", RegValue::sz("proxy.example:8080")));
    const QByteArray before = readFile(user);
    ASSERT_TRUE(disk.fill());
    // A value too big for what is left, then a small one: both refused.
    EXPECT_FALSE(hive.writeValue(RegRoot::CurrentUser, proxyKey, "Big", RegValue::sz(QString(20000, 'b'))));
    EXPECT_FALSE(hive.writeValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable", RegValue::dw(1)));
    EXPECT_EQ(readFile(user), before);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "hkcu.reg", "hkcu.reg.lock"}));
    // Room again: the next write goes in, and the value before it is still there.
    QFile::remove(disk.path() + "/filler");
    EXPECT_TRUE(hive.writeValue(RegRoot::CurrentUser, proxyKey, "ProxyEnable", RegValue::dw(1)));
    EXPECT_EQ(HiveRegistry(user, disk.path() + "/hklm.reg")
                  .readValue(RegRoot::CurrentUser, proxyKey, "ProxyServer")->text, "proxy.example:8080");
}

TEST_F(HiveRegistryTest, NoTemporaryFilesLeftBehind)
{
    auto reg = open();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "S", QString::number(i), RegValue::dw(i)));
    const QStringList files = QDir(dir.path() + "/user").entryList(QDir::Files);
    EXPECT_EQ(files, (QStringList{"hkcu.reg", "hkcu.reg.lock"}));
}

TEST_F(HiveRegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int count = 150;
    QDir().mkpath(dir.path() + "/user");
    QProcess writer;
    writer.start(QStringLiteral(HIVE_WRITER_PATH), {userFile(), "other-", QString::number(count)});
    ASSERT_TRUE(writer.waitForStarted(10000));

    auto reg = open();
    // Start ours once the other process is under way, so that the writes interleave.
    for (int i = 0; i < 2000 && !reg->readValue(RegRoot::CurrentUser, "Software\\Race", "other-0"); ++i)
        QThread::msleep(2);
    int failed = 0;
    for (int i = 0; i < count; ++i)
        if (!reg->writeValue(RegRoot::CurrentUser, "Software\\Race", "mine-" + QString::number(i), RegValue::dw(i)))
            ++failed;
    ASSERT_TRUE(writer.waitForFinished(120000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardOutput().constData();
    EXPECT_EQ(failed, 0);

    const QStringList names = reg->valueNames(RegRoot::CurrentUser, "Software\\Race");
    EXPECT_EQ(names.size(), 2 * count);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(names.contains("mine-" + QString::number(i)));
        EXPECT_TRUE(names.contains("other-" + QString::number(i)));
    }
}

// A writer killed at any moment (SIGKILL cannot be caught; SIGTERM ends it by default)
// leaves the hive as it was before one of its writes or after it, whole: values 0..n-1
// and nothing torn.
TEST_F(HiveRegistryTest, AWriterKilledInTheMiddleLeavesTheOldOrTheNewHiveWhole)
{
    QDir().mkpath(dir.path() + "/user");
    // A big hive, so that each write takes long enough to be hit in the middle.
    {
        auto reg = open();
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(reg->writeValue(RegRoot::CurrentUser, "Software\\Ballast", "v" + QString::number(i),
                                        RegValue::sz(QString(200, QChar(u'a' + i % 26)))));
    }
    int total = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(HIVE_WRITER_PATH), {userFile(), "w" + QString::number(round) + "-", "100000"});
        ASSERT_TRUE(writer.waitForStarted(10000));
        QThread::msleep(40 + 37 * round);
        ::kill(static_cast<pid_t>(writer.processId()), round % 3 == 2 ? SIGTERM : SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));

        testing::internal::CaptureStderr();
        auto reg = open();
        const QStringList names = reg->valueNames(RegRoot::CurrentUser, "Software\\Race");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.empty()) << err;   // nothing the reader could not read
        EXPECT_EQ(reg->valueNames(RegRoot::CurrentUser, "Software\\Ballast").size(), 400);
        const QString prefix = "w" + QString::number(round) + "-";
        int written = 0;
        while (names.contains(prefix + QString::number(written))) ++written;
        EXPECT_EQ(static_cast<int>(std::count_if(names.begin(), names.end(), [&](const QString& n) { return n.startsWith(prefix); })),
                  written) << "values of the killed writer are not 0.." << written - 1;
        EXPECT_TRUE(QDir(dir.path() + "/user").entryList({"hkcu.reg.corrupt-*"}, QDir::Files).isEmpty());
        total += written;
    }
    EXPECT_GT(total, 12) << "the writers were killed before they wrote anything";
}

TEST(HiveRegistryEnvironment, FoldersComeFromTheEnvironment)
{
    qputenv("VELMORIA_HKCU_DIR", "/x/user");
    qputenv("VELMORIA_HKLM_DIR", "/x/machine");
    auto reg = HiveRegistry::fromEnvironment();
    EXPECT_EQ(reg->hiveFile(RegRoot::CurrentUser), "/x/user/hkcu.reg");
    EXPECT_EQ(reg->hiveFile(RegRoot::ClassesRoot), "/x/user/hkcu.reg");
    EXPECT_EQ(reg->hiveFile(RegRoot::LocalMachine), "/x/machine/hklm.reg");

    qunsetenv("VELMORIA_HKCU_DIR");
    qunsetenv("VELMORIA_HKLM_DIR");
    qputenv("XDG_CONFIG_HOME", "/x/config");
    reg = HiveRegistry::fromEnvironment();
    EXPECT_EQ(reg->hiveFile(RegRoot::CurrentUser), "/x/config/velmoria/hkcu.reg");
    EXPECT_EQ(reg->hiveFile(RegRoot::LocalMachine), "/etc/velmoria/hklm.reg");
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
