// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/closer/CloserTestSupport.h"
#include "platform/linux/core/HiveRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The real dorvik, copied into an application folder of the test's own, run with its own
// home, registry and desktop folders against an X server of its own.
class DorvikTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new PrivateXvfb;
        ASSERT_TRUE(server->start()) << "Xvfb did not start";
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.path();
        appFolder = root + "/my apps/";
        for (const char* d : {"home", "data", "config", "run", "hkcu", "lists"}) QDir().mkpath(root + "/" + d);
        QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(appFolder);
        program = appFolder + "dorvik";
        ASSERT_TRUE(QFile::copy(QStringLiteral(DORVIK), program));
        logPath = root + "/closed.log";

        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server->display());
        env.insert("HOME", root + "/home");
        env.insert("XDG_DATA_HOME", root + "/data");
        env.insert("XDG_CONFIG_HOME", root + "/config");
        env.insert("XDG_RUNTIME_DIR", root + "/run");
        env.insert("VELMORIA_HKCU_DIR", root + "/hkcu");
        env.remove("XDG_CURRENT_DESKTOP");
        env.remove("XDG_DATA_DIRS");
    }

    TestWindow& open(const QString& cls, const QString& title, const QStringList& more = {})
    {
        windows.push_back(std::make_unique<TestWindow>());
        QStringList arguments{"--class", cls, "--title", title, "--log", logPath};
        arguments << more;
        EXPECT_TRUE(windows.back()->start(server->display(), arguments)) << cls.toStdString();
        return *windows.back();
    }

    QString writeList(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QProcess* start(const QStringList& arguments, const QString& workingFolder = QString())
    {
        auto* process = new QProcess;
        processes.push_back(std::unique_ptr<QProcess>(process));
        process->setProcessEnvironment(env);
        if (!workingFolder.isEmpty()) process->setWorkingDirectory(workingFolder);
        process->start(program, arguments);
        return process;
    }

    // Runs dorvik to its end; its exit code, or -1 when it did not end in time.
    int run(const QStringList& arguments, const QString& workingFolder = QString())
    {
        QProcess* process = start(arguments, workingFolder);
        if (!process->waitForFinished(60000)) return -1;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    QStringList closedInOrder()
    {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString tool(const QString& name, const QStringList& arguments, const QProcessEnvironment& withEnv)
    {
        QProcess process;
        process.setProcessEnvironment(withEnv);
        process.start(name, arguments);
        if (!process.waitForFinished(30000)) return "<timeout>";
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QString classesValue(const QString& key, const QString& name)
    {
        HiveRegistry registry(root + "/hkcu/" + HiveRegistry::userHiveName, root + "/hklm.reg");
        const auto value = registry.readValue(RegRoot::ClassesRoot, key, name);
        return value ? value->text : "<missing>";
    }

    static PrivateXvfb* server;
    QTemporaryDir temp;
    QString root, appFolder, program, logPath;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<TestWindow>> windows;
    std::vector<std::unique_ptr<QProcess>> processes;
};
PrivateXvfb* DorvikTest::server = nullptr;

TEST_F(DorvikTest, ClosesExactlyTheListedWindowsInOrder)
{
    TestWindow& a = open("ClassA", "Title A");
    TestWindow& b = open("ClassB", "Title B");
    TestWindow& c = open("ClassC", "Title C");
    TestWindow& unlisted = open("ClassD", "Title D");
    TestWindow& shortClass = open("X", "Title E");
    TestWindow& shortTitle = open("ClassF", "T");
    const QString list = writeList(root + "/lists/order.wxm",
                                   "\"ClassC\",\"Title C\"\r\n\"classa\",\"TITLE A\"\r\n\"X\",\"Title E\"\r\n"
                                   "\"ClassB\",\"Title B\"\r\n\"ClassF\",\"T\"\r\n");
    EXPECT_EQ(run({list}), 0);
    EXPECT_EQ(closedInOrder(), (QStringList{"ClassC/Title C", "ClassA/Title A", "ClassB/Title B"}));
    EXPECT_TRUE(a.waitGone(3000));
    EXPECT_TRUE(b.waitGone(3000));
    EXPECT_TRUE(c.waitGone(3000));
    EXPECT_TRUE(unlisted.running());
    EXPECT_TRUE(shortClass.running());
    EXPECT_TRUE(shortTitle.running());
}

TEST_F(DorvikTest, ClassOnlyAndTitleOnlyRecordsCloseOneWindowEach)
{
    TestWindow& twin1 = open("Twin", "Twin One");
    TestWindow& twin2 = open("Twin", "Twin Two");
    TestWindow& same1 = open("ClassP", "Same Title");
    TestWindow& same2 = open("ClassQ", "Same Title");
    const QString list = writeList(root + "/lists/one.wxm", "\"Twin\",\"\"\r\n\"\",\"same title\"\r\n");
    EXPECT_EQ(run({list}), 0);
    EXPECT_EQ(closedInOrder().size(), 2);
    EXPECT_NE(twin1.running(), twin2.running());
    EXPECT_NE(same1.running(), same2.running());
}

TEST_F(DorvikTest, TwoEmptyFieldsInTheMiddleEndTheList)
{
    TestWindow& before = open("Before", "Before");
    TestWindow& after = open("After", "After");
    TestWindow& number = open("NumApp", "42");
    TestWindow& padded = open("NumApp", "0042");
    const QString list = writeList(root + "/lists/end.wxm",
                                   "NumApp,0042\r\n\"Before\",\"\"\r\n\"\",\"\"\r\n\"After\",\"\"\r\n");
    EXPECT_EQ(run({list}), 0);
    EXPECT_EQ(closedInOrder(), (QStringList{"NumApp/42", "Before/Before"}));
    EXPECT_TRUE(number.waitGone(3000));
    EXPECT_TRUE(padded.running());
    EXPECT_TRUE(before.waitGone(3000));
    EXPECT_TRUE(after.running());
}

struct CommandCase {
    const char* name;
    QStringList arguments;   // "@" stands for the lists folder
    bool relativeToLists;
    const char* closed;      // which list was used: "Default", "Named" or ""
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class DorvikCommandLine : public DorvikTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DorvikCommandLine, UsesTheRightListFile)
{
    const CommandCase& c = GetParam();
    open("DefaultWin", "Default");
    open("NamedWin", "Named");
    writeList(appFolder + "Dorvik.wxm", "\"DefaultWin\",\"\"\r\n");
    writeList(root + "/lists/named.wxm", "\"NamedWin\",\"\"\r\n");
    writeList(root + "/lists/NAMED.WXM", "\"NamedWin\",\"\"\r\n");

    QStringList arguments;
    for (const QString& a : c.arguments) arguments << QString(a).replace("@", root + "/lists");
    EXPECT_EQ(run(arguments, c.relativeToLists ? root + "/lists" : QString()), 0);
    const QStringList closed = closedInOrder();
    if (*c.closed) {
        ASSERT_EQ(closed.size(), 1);
        EXPECT_TRUE(closed[0].startsWith(QString::fromUtf8(c.closed)));
    } else {
        EXPECT_TRUE(closed.isEmpty());
    }
    // Registration happens whatever the command line.
    EXPECT_EQ(classesValue(".wxm", ""), "WXM.File");
}

INSTANTIATE_TEST_SUITE_P(Cases, DorvikCommandLine,
                         ::testing::Values(CommandCase{"NoCommandLine", {}, false, ""},
                                           CommandCase{"Abc", {"abc"}, false, ""},
                                           CommandCase{"NamedList", {"@/named.wxm"}, false, "Named"},
                                           CommandCase{"CapitalExtension", {"@/NAMED.WXM"}, false, "Default"},
                                           CommandCase{"RelativePath", {"named.wxm"}, true, "Default"},
                                           CommandCase{"MissingPath", {"@/missing.wxm"}, false, ""}),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(DorvikTest, RegistersTheFileTypeAndTheDesktopOpensListsWithIt)
{
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(classesValue(".wxm", ""), "WXM.File");
    EXPECT_EQ(classesValue(".wxm", "Content Type"), "text/script");
    EXPECT_EQ(classesValue("WXM.File", ""), "Wexmoor File");
    EXPECT_EQ(classesValue("WXM.File\\DefaultIcon", ""), program + ",1");
    EXPECT_EQ(classesValue("WXM.File\\shell\\open\\command", ""), "\"" + program + "\" %1");

    const QString entry = root + "/data/applications/dorvik.desktop";
    const QString cache = root + "/data/mime/mime.cache";
    ASSERT_TRUE(QFileInfo::exists(entry));
    ASSERT_TRUE(QFileInfo::exists(cache));
    EXPECT_EQ(tool("xdg-mime", {"query", "default", "application/x-wexmoor"}, env), "dorvik.desktop");

    // Through the desktop's own MIME lookup (GIO reads the per-user database).
    QProcessEnvironment desktop = env;
    desktop.insert("XDG_CURRENT_DESKTOP", "GNOME");
    const QString list = writeList(root + "/lists/open me.wxm", "\"OpenedApp\",\"\"\r\n");
    EXPECT_EQ(tool("xdg-mime", {"query", "filetype", list}, desktop), "application/x-wexmoor");
    TestWindow& target = open("OpenedApp", "Opened");
    tool("xdg-open", {list}, desktop);
    EXPECT_TRUE(target.waitGone(15000));
    EXPECT_EQ(closedInOrder(), QStringList{"OpenedApp/Opened"});

    // The desktop's records are left alone while they are right.
    const QDateTime entryTime = QFileInfo(entry).lastModified();
    const QDateTime cacheTime = QFileInfo(cache).lastModified();
    QThread::msleep(1100);
    EXPECT_EQ(run({"abc"}), 0);
    EXPECT_EQ(QFileInfo(entry).lastModified(), entryTime);
    EXPECT_EQ(QFileInfo(cache).lastModified(), cacheTime);
}

TEST_F(DorvikTest, ASecondInstanceEndsAtOnce)
{
    open("Stubborn", "Stubborn", {"--ignore-close"});
    TestWindow& victim = open("Victim", "Victim");
    const QString slow = writeList(root + "/lists/slow.wxm", "\"Stubborn\",\"\"\r\n");
    const QString other = writeList(root + "/lists/other.wxm", "\"Victim\",\"\"\r\n");
    QProcess* first = start({slow});
    ASSERT_TRUE(first->waitForStarted(5000));
    // The first one is busy with the window that will not go.
    QElapsedTimer waited;
    waited.start();
    while (closedInOrder().isEmpty() && waited.elapsed() < 10000) QThread::msleep(20);
    ASSERT_FALSE(first->waitForFinished(100));
    EXPECT_EQ(run({other}), 0);
    EXPECT_TRUE(victim.running());
    EXPECT_TRUE(first->waitForFinished(10000));
    EXPECT_TRUE(victim.running());
}

TEST_F(DorvikTest, BadListsCloseNothingTheyDoNotName)
{
    TestWindow& bystander = open("Bystander", "Bystander");
    QRandomGenerator random(1213);
    QByteArray binary(64 * 1024, '\0');
    for (char& ch : binary) ch = static_cast<char>(random.bounded(256));
    EXPECT_EQ(run({writeList(root + "/lists/binary.wxm", binary)}), 0);
    EXPECT_EQ(run({writeList(root + "/lists/noends.wxm", QByteArray(100000, 'x'))}), 0);
    EXPECT_EQ(run({writeList(root + "/lists/open.wxm", "\"Bystander\",\"Bystander and more")}), 0);
    EXPECT_EQ(run({writeList(root + "/lists/long.wxm", "\"" + QByteArray(4 << 20, 'y') + "\",\"\"\r\n")}), 0);
    EXPECT_TRUE(bystander.running());
    EXPECT_TRUE(closedInOrder().isEmpty());

    // Two million records of one-character fields, then one that names the window.
    QByteArray many;
    many.reserve(2000000 * 9 + 32);
    for (int i = 0; i < 2000000; ++i) many += "\"a\",\"b\"\r\n";
    many += "\"Bystander\",\"\"\r\n";
    EXPECT_EQ(run({writeList(root + "/lists/many.wxm", many)}), 0);
    EXPECT_TRUE(bystander.waitGone(3000));
}

} // namespace
