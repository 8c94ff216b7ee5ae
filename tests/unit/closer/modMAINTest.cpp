// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/closer/FakeFileTypeAssociation.h"
#include "platform/doubles/FakeRegistry.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeWindowCloser.h"
#include "closer/logic/modMAIN.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using dorvik::modMAIN;

namespace {

class ModMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        appFolder = temp.path() + "/app/";
        ASSERT_TRUE(QDir().mkpath(appFolder));
        paths.exePath = appFolder + "dorvik";
        writeFile(paths.exePath, "program");
        known(paths.exePath);
    }

    // A file that exists, and that the path service knows (its short form is itself).
    QString writeFile(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        known(path);
        return path;
    }
    void known(const QString& path) { paths.shortNames.insert(path, path); }

    QString value(const QString& key, const QString& name)
    {
        const auto v = registry.readValue(RegRoot::ClassesRoot, key, name);
        if (!v) return "<missing>";
        EXPECT_EQ(v->type, RegType::Sz) << key.toStdString();
        return v->text;
    }

    QTemporaryDir temp;
    QString appFolder;
    FakeSingleInstance instance;
    FakeRegistry registry;
    FakeSystemPaths paths;
    FakeWindowCloser windows;
    FakeFileTypeAssociation desktop;
    modMAIN closer{instance, registry, paths, windows, desktop};
};

TEST_F(ModMainTest, RegistersTheListFileTypeOnEveryStart)
{
    EXPECT_EQ(closer.Main({}), 0);
    const QString program = appFolder + "dorvik";
    EXPECT_EQ(value(".wxm", ""), "WXM.File");
    EXPECT_EQ(value(".wxm", "Content Type"), "text/script");
    EXPECT_EQ(value("WXM.File", ""), "Wexmoor File");
    EXPECT_EQ(value("WXM.File\\DefaultIcon", ""), program + ",1");
    EXPECT_EQ(value("WXM.File\\shell\\open\\command", ""), "\"" + program + "\" %1");
    EXPECT_EQ(registry.valueNames(RegRoot::ClassesRoot, ".wxm").size(), 2);

    ASSERT_EQ(desktop.registered.size(), 1);
    const dorvik::FileTypeAssociation& type = desktop.registered[0];
    EXPECT_EQ(type.description, "Wexmoor File");
    EXPECT_EQ(type.pattern, "*.wxm");
    EXPECT_EQ(type.programPath, program);
    EXPECT_FALSE(type.mimeType.isEmpty());
    EXPECT_EQ(instance.claimed, QStringList{"dorvik"});

    closer.Main({"abc"});
    EXPECT_EQ(desktop.registered.size(), 2);
}

TEST_F(ModMainTest, ProgramPathKeepsItsLetterCase)
{
    paths.exePath = writeFile(temp.path() + "/My Apps/Dorvik", "program");
    closer.RegisterListFileType();
    const QString program = temp.path() + "/My Apps/Dorvik";
    EXPECT_EQ(value("WXM.File\\shell\\open\\command", ""), "\"" + program + "\" %1");
    ASSERT_EQ(desktop.registered.size(), 1);
    EXPECT_EQ(desktop.registered[0].programPath, program);
}

TEST_F(ModMainTest, AProgramWithoutShortFormGivesEmptyPathsAndNoDesktopEntry)
{
    paths.shortNames.clear();
    closer.RegisterListFileType();
    EXPECT_EQ(value("WXM.File\\DefaultIcon", ""), ",1");
    EXPECT_EQ(value("WXM.File\\shell\\open\\command", ""), "\"\" %1");
    EXPECT_TRUE(desktop.registered.isEmpty());
}

TEST_F(ModMainTest, ASecondInstanceEndsAtOnce)
{
    instance.otherRunning = true;
    windows.addWindow("DefaultApp", "Default");
    writeFile(appFolder + "Dorvik.wxm", "\"DefaultApp\",\"\"\r\n");
    EXPECT_EQ(closer.Main({appFolder + "Dorvik.wxm"}), 0);
    EXPECT_EQ(registry.writes, 0);
    EXPECT_TRUE(desktop.registered.isEmpty());
    EXPECT_TRUE(windows.queries.isEmpty());
}

TEST_F(ModMainTest, FailedRegistryWritesDoNotStopTheRun)
{
    registry.failWrites = true;
    const std::uint64_t w = windows.addWindow("NamedApp", "Named");
    const QString list = writeFile(temp.path() + "/lists/named.wxm", "\"NamedApp\",\"\"\r\n");
    closer.Main({list});
    EXPECT_FALSE(windows.isOpen(w));
}

// Which list file a command line leads to: each list names its own window class.
struct CommandCase {
    const char* name;
    QStringList arguments;   // "@" stands for the temporary folder
    QStringList expectedQueries;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ModMainTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLine, PicksTheListFile)
{
    writeFile(appFolder + "Dorvik.wxm", "\"DefaultApp\",\"\"\r\n");
    writeFile(temp.path() + "/lists/named.wxm", "\"NamedApp\",\"\"\r\n");
    writeFile(temp.path() + "/lists/NAMED.WXM", "\"CapitalsApp\",\"\"\r\n");
    writeFile(temp.path() + "/lists with space/named.wxm", "\"SpacedApp\",\"\"\r\n");

    QStringList arguments;
    for (const QString& a : GetParam().arguments) arguments << QString(a).replace("@", temp.path());
    EXPECT_EQ(closer.Main(arguments), 0);
    QStringList asked;
    for (const auto& q : windows.queries) asked << q.className;
    EXPECT_EQ(asked, GetParam().expectedQueries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandCase{"Nothing", {}, {}},
        CommandCase{"EmptyArgument", {""}, {}},
        CommandCase{"ThreeCharacters", {"abc"}, {}},
        CommandCase{"SevenCharacters", {"a.b.wxm"}, {}},
        CommandCase{"SevenCharactersAbsolute", {"/ab.wxm"}, {}},
        CommandCase{"EightCharactersNoPath", {"abcd.wxm"}, {"DefaultApp"}},
        CommandCase{"NamedList", {"@/lists/named.wxm"}, {"NamedApp"}},
        CommandCase{"CapitalExtension", {"@/lists/NAMED.WXM"}, {"DefaultApp"}},
        CommandCase{"RelativePath", {"lists/named.wxm"}, {"DefaultApp"}},
        CommandCase{"MissingList", {"@/lists/missing.wxm"}, {}},
        CommandCase{"OtherExtension", {"@/lists/named.txt"}, {"DefaultApp"}},
        CommandCase{"PathSplitAtASpace", {"@/lists", "with", "space/named.wxm"}, {"SpacedApp"}},
        CommandCase{"ListThenMore", {"@/lists/named.wxm", "more"}, {"DefaultApp"}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The length table: which window is looked for, if any.
struct LengthCase {
    const char* name;
    const char* className;
    const char* title;
    bool searched;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class LengthTable : public ModMainTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LengthTable, LooksForTheRightWindow)
{
    const LengthCase& c = GetParam();
    const std::uint64_t target = windows.addWindow(c.className, c.title);
    closer.CloseWindowByName(c.className, c.title);
    if (c.searched) {
        ASSERT_EQ(windows.queries.size(), 1);
        EXPECT_EQ(windows.queries[0], (FakeWindowCloser::Query{c.className, c.title}));
        EXPECT_FALSE(windows.isOpen(target));
    } else {
        EXPECT_TRUE(windows.queries.isEmpty());
        EXPECT_TRUE(windows.isOpen(target));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LengthTable,
    ::testing::Values(LengthCase{"BothEmpty", "", "", false}, LengthCase{"ClassAndTitle", "Ab", "Cd", true},
                      LengthCase{"ClassOnly", "Ab", "", true}, LengthCase{"TitleOnly", "", "Cd", true},
                      LengthCase{"OneCharacterClass", "A", "Cd", false},
                      LengthCase{"OneCharacterTitle", "Ab", "C", false},
                      LengthCase{"OneCharacterClassAlone", "A", "", false},
                      LengthCase{"OneCharacterTitleAlone", "", "C", false},
                      LengthCase{"BothOneCharacter", "A", "C", false}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST_F(ModMainTest, ClosesOneWindowPerRecordInTheListsOrder)
{
    const std::uint64_t first = windows.addWindow("Twin", "One");
    const std::uint64_t second = windows.addWindow("Twin", "Two");
    const std::uint64_t titled = windows.addWindow("Other", "By Title");
    const std::uint64_t unlisted = windows.addWindow("Unlisted", "Unlisted");
    const std::uint64_t afterEnd = windows.addWindow("AfterEnd", "After End");
    const QString list = writeFile(temp.path() + "/l/list.wxm",
                                   "\"\",\"by title\"\r\n\"Twin\",\"\"\r\n\"X\",\"Unlisted\"\r\n"
                                   "\"Twin\",\"\"\r\n\"\",\"\"\r\n\"AfterEnd\",\"\"\r\n");
    closer.CloseListedWindows(list);
    ASSERT_EQ(windows.closed.size(), 3);
    EXPECT_EQ(windows.closed[0].id, titled);
    EXPECT_EQ(windows.closed[1].id, first);
    EXPECT_EQ(windows.closed[2].id, second);
    EXPECT_TRUE(windows.isOpen(unlisted));
    EXPECT_TRUE(windows.isOpen(afterEnd));
}

TEST_F(ModMainTest, AWindowThatStaysDoesNotStopTheList)
{
    const std::uint64_t stubborn = windows.addWindow("Stubborn", "S", true);
    const std::uint64_t next = windows.addWindow("Next", "N");
    closer.CloseListedWindows(writeFile(temp.path() + "/l.wxm", "Stubborn,\r\nNext,\r\n"));
    EXPECT_TRUE(windows.isOpen(stubborn));
    EXPECT_FALSE(windows.isOpen(next));
}

TEST_F(ModMainTest, ListFilesOfFourBytesOrLessAreIgnored)
{
    const std::uint64_t target = windows.addWindow("Any", "ab");
    closer.CloseListedWindows(writeFile(temp.path() + "/four.wxm", ",ab\n"));
    EXPECT_TRUE(windows.isOpen(target));
    EXPECT_TRUE(windows.queries.isEmpty());
    closer.CloseListedWindows(writeFile(temp.path() + "/five.wxm", ",ab\r\n"));
    EXPECT_FALSE(windows.isOpen(target));
}

TEST_F(ModMainTest, NothingButAPlainFileIsRead)
{
    windows.addWindow("Any", "ab");
    closer.CloseListedWindows("");
    closer.CloseListedWindows(temp.path() + "/missing.wxm");
    closer.CloseListedWindows(temp.path());
    // A pipe would keep a reader waiting for ever.
    const QString fifo = temp.path() + "/pipe.wxm";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    closer.CloseListedWindows(fifo);
    EXPECT_TRUE(windows.queries.isEmpty());
}

TEST_F(ModMainTest, ShortPathFollowsThePathServiceWithinTheBuffer)
{
    EXPECT_EQ(closer.ShortPath(paths.exePath), paths.exePath);
    EXPECT_EQ(closer.ShortPath(temp.path() + "/unknown"), "");
    EXPECT_EQ(closer.ShortPath(""), "");
    paths.shortNames.insert("/x/", "/x/");
    EXPECT_EQ(closer.ShortPath("/x/"), "/x/");

    const QString fits = "/" + QString(248, 'a');
    const QString tooLong = "/" + QString(249, 'a');
    const QString wideTooLong = "/" + QString(125, QChar(0x00e9));   // 251 bytes in UTF-8
    const QString wideFits = "/" + QString(124, QChar(0x00e9));      // 249 bytes
    for (const QString& p : {fits, tooLong, wideTooLong, wideFits}) known(p);
    EXPECT_EQ(closer.ShortPath(fits), fits);
    EXPECT_EQ(closer.ShortPath(tooLong), "");
    EXPECT_EQ(closer.ShortPath(wideTooLong), "");
    EXPECT_EQ(closer.ShortPath(wideFits), wideFits);
}

TEST_F(ModMainTest, RandomListsNeverCloseAWindowTheyDoNotName)
{
    // Windows whose names the data cannot spell: only a wildcard search would find them.
    const std::uint64_t a = windows.addWindow("Untouchable", "Untouchable Title");
    const std::uint64_t b = windows.addWindow("", "");
    const char alphabet[] = {'"', ',', '\r', '\n', ' ', '0', '7', 'x', '\0', '\xff'};
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray data(static_cast<qsizetype>(random.bounded(5, 2048)), '\0');
        for (char& c : data) c = alphabet[random.bounded(static_cast<int>(sizeof alphabet))];
        closer.CloseWindowsOfList(data);
    }
    EXPECT_TRUE(windows.isOpen(a));
    EXPECT_TRUE(windows.isOpen(b));
    for (const auto& q : windows.queries) {
        EXPECT_FALSE(q.className.isEmpty() && q.title.isEmpty());
        EXPECT_NE(q.className.size(), 1);
        EXPECT_NE(q.title.size(), 1);
    }
}

} // namespace
