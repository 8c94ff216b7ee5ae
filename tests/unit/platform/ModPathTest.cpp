// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/doubles/FakeSystemPaths.h"
#include "player/helpers/modPATH.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TextCase {
    QString in;
    QString out;
};

class AppFolderCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(AppFolderCases, IsTheExecutablesFolderWithOneSeparator)
{
    FakeSystemPaths paths;
    paths.exePath = GetParam().in;
    EXPECT_EQ(modPATH::AppFolder(paths), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, AppFolderCases, ::testing::Values(
    TextCase{"/opt/Tools/velmoria", "/opt/Tools/"},
    TextCase{"/velmoria", "/"},
    TextCase{"/a b/c/dorvik", "/a b/c/"},
    TextCase{"", ""},
    TextCase{"velmoria", ""}));

class ExeBaseNameCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(ExeBaseNameCases, DropsOnlyARealSuffix)
{
    FakeSystemPaths paths;
    paths.exePath = GetParam().in;
    EXPECT_EQ(modPATH::ExeBaseName(paths), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, ExeBaseNameCases, ::testing::Values(
    TextCase{"/opt/v/velmoria", "velmoria"},
    TextCase{"/opt/v/velmoria-1.7", "velmoria-1.7"},
    TextCase{"/opt/v/velmoria-1.7.0.2", "velmoria-1.7.0.2"},
    TextCase{"/opt/v/velmoria.bin", "velmoria"},
    TextCase{"/opt/v/velmoria.x86_64", "velmoria.x86_64"},
    TextCase{"/opt/v.d/velmoria", "velmoria"},
    TextCase{"/opt/v/.velmoria", ".velmoria"},
    TextCase{"/opt/v/velmoria.", "velmoria."},
    TextCase{"", ""}));

class WithBackslashCases : public ::testing::TestWithParam<TextCase> {};
TEST_P(WithBackslashCases, AppendsOneSeparator)
{
    EXPECT_EQ(modPATH::WithBackslash(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, WithBackslashCases, ::testing::Values(
    TextCase{"", ""}, TextCase{"/x", "/x/"}, TextCase{"/x/", "/x/"}, TextCase{"/", "/"},
    TextCase{"rel", "rel/"}, TextCase{"/x//", "/x//"}));

TEST(ModPath, FileExists)
{
    QTemporaryDir dir;
    const QString empty = dir.path() + "/empty file";
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(modPATH::FileExists(empty), vbTrue);
    EXPECT_EQ(modPATH::FileExists(""), vbFalse);
    EXPECT_EQ(modPATH::FileExists(dir.path() + "/missing"), vbFalse);
    EXPECT_EQ(modPATH::FileExists(dir.path()), vbFalse);                 // a folder has no file length
    EXPECT_EQ(modPATH::FileExists(empty + QChar(0) + "x"), vbFalse);     // malformed
    EXPECT_EQ(modPATH::FileExists(empty + "/"), vbFalse);
}

TEST(ModPath, SystemFolderHasNoTrailingSeparator)
{
    FakeSystemPaths paths;
    paths.systemDir = "/opt/v/components/";
    EXPECT_EQ(modPATH::SystemFolder(paths), "/opt/v/components");
    paths.systemDir = "/opt/v/components";
    EXPECT_EQ(modPATH::SystemFolder(paths), "/opt/v/components");
    paths.systemDir = std::nullopt;
    EXPECT_EQ(modPATH::SystemFolder(paths), "");
}

TEST(ModPath, ShortPath)
{
    FakeSystemPaths paths;
    paths.shortNames["/opt/long name"] = "/opt/long name";
    EXPECT_EQ(modPATH::ShortPath(paths, "/opt/long name"), "/opt/long name");
    EXPECT_EQ(modPATH::ShortPath(paths, "/opt/missing"), "");
    for (const QString& tiny : {QString("C:"), QString("/a"), QString("/"), QString()}) {
        EXPECT_EQ(modPATH::ShortPath(paths, tiny), "");
    }
    // The short ones never reach the platform.
    EXPECT_EQ(paths.shortPathAsked, (QStringList{"/opt/long name", "/opt/missing"}));
}

TEST(ModPath, TempFolder)
{
    FakeSystemPaths paths;
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QString("/tmp/"), "/tmp/"}, {QString("/var/tmp"), "/var/tmp/"}, {QString("/"), "/"},
        {QString(""), ""}, {std::nullopt, ""}};
    for (const auto& [in, out] : cases) {
        paths.temp = in;
        EXPECT_EQ(modPATH::TempFolder(paths), out) << in.value_or("<none>").toStdString();
    }
}

TEST(ModPath, SpecialFolder)
{
    FakeSystemPaths paths;
    paths.special[8] = "/home/u/.local/share/RecentDocuments";
    paths.special[33] = "/home/u/.local/share/velmoria/Cookies/";
    EXPECT_EQ(modPATH::SpecialFolder(paths, 8), "/home/u/.local/share/RecentDocuments/");
    EXPECT_EQ(modPATH::SpecialFolder(paths, 33), "/home/u/.local/share/velmoria/Cookies/");
    EXPECT_EQ(modPATH::SpecialFolder(paths, 32), "");
    EXPECT_EQ(modPATH::SpecialFolder(paths, 12345), "");
}

TEST(ModPath, UserFilePathBesideAWritableExecutable)
{
    QTemporaryDir app, state;
    FakeSystemPaths paths;
    paths.exePath = app.path() + "/velmoria";
    paths.stateFolder = state.path() + "/velmoria/";
    EXPECT_EQ(modPATH::UserFilePath(paths, "Velmoria.his"), app.path() + "/Velmoria.his");
}

TEST(ModPath, UserFilePathInTheStateFolderWhenTheAppFolderIsNotWritable)
{
    QTemporaryDir state;
    FakeSystemPaths paths;
    paths.exePath = state.path() + "/no such folder/velmoria";
    paths.stateFolder = state.path() + "/velmoria";
    EXPECT_EQ(modPATH::UserFilePath(paths, "custom.asx"), state.path() + "/velmoria/custom.asx");
    EXPECT_TRUE(QDir(state.path() + "/velmoria").exists());
}

TEST(ModPath, UserFilePathReadsTheStateFolderFirst)
{
    QTemporaryDir app, state;
    FakeSystemPaths paths;
    paths.exePath = app.path() + "/velmoria";
    paths.stateFolder = state.path() + "/";
    QFile f(state.path() + "/velmoria.upd");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(modPATH::UserFilePath(paths, "velmoria.upd"), state.path() + "/velmoria.upd");
    EXPECT_EQ(modPATH::UserFilePath(paths, "Velmoria.his"), app.path() + "/Velmoria.his");
}

} // namespace
