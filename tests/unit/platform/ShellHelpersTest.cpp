// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/doubles/FakeFileVersionReader.h"
#include "platform/doubles/FakeResources.h"
#include "platform/doubles/FakeShell.h"
#include "player/helpers/modEXEC.h"
#include "player/helpers/modFILEINFO.h"
#include "player/helpers/modICON.h"
#include "player/helpers/WriteResourceFile.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// ---- modEXEC ----

struct ModeCase {
    std::int16_t in;
    int out;
};
class ShellOpenModes : public ::testing::TestWithParam<ModeCase> {};
TEST_P(ShellOpenModes, OutOfRangeBecomesNormal)
{
    FakeShell shell;
    EXPECT_EQ(modEXEC::ShellOpen(shell, "mailto:info@example.org", GetParam().in), 33);
    ASSERT_EQ(shell.calls.size(), 1);
    EXPECT_EQ(shell.calls[0].target, "mailto:info@example.org");
    EXPECT_EQ(shell.calls[0].showMode, GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, ShellOpenModes, ::testing::Values(
    ModeCase{0, 0}, ModeCase{1, 1}, ModeCase{3, 3}, ModeCase{6, 6},
    ModeCase{7, 1}, ModeCase{-1, 1}, ModeCase{32767, 1}, ModeCase{-32768, 1}));

TEST(ShellOpen, HandsBackTheShellsAnswer)
{
    FakeShell shell;
    shell.result = 2;
    EXPECT_EQ(modEXEC::ShellOpen(shell, "http://127.0.0.1/x", 3), 2);
}

// ---- modFILEINFO ----

struct PairCase {
    std::uint32_t in;
    const char* out;
};
class VersionPairs : public ::testing::TestWithParam<PairCase> {};
TEST_P(VersionPairs, AreUnsignedHalves)
{
    EXPECT_EQ(modFILEINFO::VersionPairText(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, VersionPairs, ::testing::Values(
    PairCase{12u << 16, "12.0"}, PairCase{0, "0.0"}, PairCase{(1u << 16) | 7u, "1.7"},
    PairCase{0xFFFFFFFFu, "65535.65535"}, PairCase{0x80008000u, "32768.32768"},
    PairCase{(7601u << 16) | 17514u, "7601.17514"}));

class FileVersionTextTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeFileVersionReader reader;
    QString file(const QString& name)
    {
        const QString p = dir.path() + "/" + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }
};

TEST_F(FileVersionTextTest, TwoAndFourParts)
{
    const QString wmp = file("MediaPlayer.so");
    reader.records[wmp] = FakeFileVersionReader::version(12, 0, 7601, 17514);
    EXPECT_EQ(modFILEINFO::FileVersionText(reader, wmp, vbFalse), "12.0");
    EXPECT_EQ(modFILEINFO::FileVersionText(reader, wmp, vbTrue), "12.0.7601.17514");
    // The path is asked as given: letter case matters on this file system.
    EXPECT_EQ(reader.asked.last(), wmp);
}

TEST_F(FileVersionTextTest, NoRecordReadsZero)
{
    const QString plain = file("plain.txt");
    EXPECT_EQ(modFILEINFO::FileVersionText(reader, plain, vbFalse), "0.0");
    EXPECT_EQ(modFILEINFO::FileVersionText(reader, plain, vbTrue), "0.0.0.0");
    const FixedFileInfo zero = modFILEINFO::ReadFixedFileInfo(reader, plain);
    EXPECT_EQ(zero.dwSignature, 0u);
    EXPECT_EQ(zero.dwFileVersionMS, 0u);
}

TEST_F(FileVersionTextTest, MissingFileIsUnknown)
{
    const QString missing = dir.path() + "/wmp.dll";
    reader.records[missing] = FakeFileVersionReader::version(9, 0, 0, 0);
    EXPECT_EQ(modFILEINFO::FileVersionText(reader, missing, vbFalse), "Nepoznat");
    EXPECT_EQ(modFILEINFO::FileVersionText(reader, "", vbTrue), "Nepoznat");
    EXPECT_TRUE(reader.asked.isEmpty());
}

// ---- modICON ----

QIcon redIcon()
{
    QPixmap p(16, 16);
    p.fill(Qt::red);
    return QIcon(p);
}

TEST(SetWindowIcons, TopOwnerFirstWhenAsked)
{
    FakeResources res;
    res.icons["AAA"] = redIcon();
    const qint64 key = res.icons["AAA"].cacheKey();
    QWidget main;
    QDialog dialog(&main);
    QDialog inner(&dialog);

    modICON::SetWindowIcons(&inner, res, "AAA", vbFalse);
    EXPECT_EQ(inner.windowIcon().cacheKey(), key);
    EXPECT_TRUE(main.windowIcon().isNull());
    EXPECT_TRUE(dialog.windowIcon().isNull());

    modICON::SetWindowIcons(&inner, res, "AAA", vbTrue);
    EXPECT_EQ(main.windowIcon().cacheKey(), key);
    EXPECT_EQ(res.iconsAsked, (QStringList{"AAA", "AAA"}));
}

TEST(SetWindowIcons, MissingIconLeavesNone)
{
    FakeResources res;
    res.icons["AAA"] = redIcon();
    QWidget main;
    modICON::SetWindowIcons(&main, res, "AAA", 1);
    ASSERT_FALSE(main.windowIcon().isNull());
    modICON::SetWindowIcons(&main, res, "BBB", vbTrue);
    EXPECT_TRUE(main.windowIcon().isNull());
    modICON::SetWindowIcons(nullptr, res, "AAA", vbTrue);   // no window: nothing happens
}

// ---- WriteResourceFile ----

class WriteResourceFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeResources res;
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(WriteResourceFileTest, WritesEveryByteAndReplacesTheFile)
{
    QByteArray script;
    for (int i = 0; i < 3000; ++i) script += static_cast<char>(i * 7);
    res.data[{"RES", 100}] = script;
    const QString path = dir.path() + "/Velmoria.sh";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    EXPECT_EQ(WriteResourceFile(res, "RES", 100, path), vbTrue);
    EXPECT_EQ(readAll(path), script);
}

TEST_F(WriteResourceFileTest, EventsRunWhileWriting)
{
    res.data[{"RES", 100}] = QByteArray(4000, 's');
    const QString path = dir.path() + "/Velmoria.sh";
    bool fired = false;
    bool partSeen = true;
    QTimer::singleShot(0, [&] {
        fired = true;
        partSeen = QFileInfo::exists(path);
    });
    EXPECT_EQ(WriteResourceFile(res, "RES", 100, path), vbTrue);
    EXPECT_TRUE(fired);        // the timer fired during the copy
    EXPECT_FALSE(partSeen);    // and found no part of the script: it appears whole
    EXPECT_EQ(readAll(path), QByteArray(4000, 's'));
}

TEST_F(WriteResourceFileTest, FailuresGiveZero)
{
    res.data[{"RES", 100}] = "#!/bin/sh\n";
    EXPECT_EQ(WriteResourceFile(res, "RES", 101, dir.path() + "/a"), vbFalse);
    EXPECT_FALSE(QFile::exists(dir.path() + "/a"));
    EXPECT_EQ(WriteResourceFile(res, "RES", 100, dir.path() + "/no such folder/a"), vbFalse);
    EXPECT_EQ(WriteResourceFile(res, "RES", 100, dir.path()), vbFalse);
    EXPECT_EQ(WriteResourceFile(res, "RES", 100, ""), vbFalse);
}

TEST_F(WriteResourceFileTest, EmptyResourceMakesAnEmptyFile)
{
    res.data[{"RES", 5}] = QByteArray();
    const QString path = dir.path() + "/empty";
    EXPECT_EQ(WriteResourceFile(res, "RES", 5, path), vbTrue);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

} // namespace
