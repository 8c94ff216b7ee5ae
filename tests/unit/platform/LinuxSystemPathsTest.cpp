// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LinuxSystemPaths.h"
#include "tests/unit/support/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(LinuxSystemPaths, ExecutableIsThisProcess)
{
    LinuxSystemPaths paths;
    EXPECT_EQ(QFileInfo(paths.executablePath()).canonicalFilePath(),
              QFileInfo(QFile::symLinkTarget("/proc/self/exe")).canonicalFilePath());
}

TEST(LinuxSystemPaths, SystemDirectory)
{
    EnvGuard env;
    LinuxSystemPaths paths;
    env.unset("VELMORIA_SYSTEM_DIR");
    EXPECT_EQ(paths.systemDirectory(), QFileInfo(paths.executablePath()).absolutePath() + "/components");
    env.set("VELMORIA_SYSTEM_DIR", "/opt/comp");
    EXPECT_EQ(paths.systemDirectory(), QString("/opt/comp"));
}

TEST(LinuxSystemPaths, TempPathEndsInSeparator)
{
    EnvGuard env;
    LinuxSystemPaths paths;
    env.unset("TMPDIR");
    EXPECT_EQ(paths.tempPath(), QString("/tmp/"));
    env.set("TMPDIR", "/var/tmp");
    EXPECT_EQ(paths.tempPath(), QString("/var/tmp/"));
    env.set("TMPDIR", "/scratch/");
    EXPECT_EQ(paths.tempPath(), QString("/scratch/"));
}

TEST(LinuxSystemPaths, TempPathThatIsNotAnAbsoluteFolderCountsAsUnset)
{
    EnvGuard env;
    LinuxSystemPaths paths;
    for (const char* value : {"", "..", ".", "tmp", "./scratch/", "~/tmp"}) {
        env.set("TMPDIR", value);
        EXPECT_EQ(paths.tempPath(), QString("/tmp/")) << "TMPDIR=" << value;
    }
}

struct SpecialCase {
    int csidl;
    const char* withXdg;       // XDG_DATA_HOME=/d, XDG_CACHE_HOME=/c
    const char* belowHome;     // XDG variables unset
};

class SpecialFolders : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFolders, FollowXdgFolders)
{
    EnvGuard env;
    LinuxSystemPaths paths;
    const SpecialCase& c = GetParam();
    env.set("HOME", "/home/u");
    env.set("XDG_DATA_HOME", "/d");
    env.set("XDG_CACHE_HOME", "/c");
    auto got = paths.specialFolder(c.csidl);
    if (!c.withXdg) {
        EXPECT_EQ(got, std::nullopt);
        return;
    }
    EXPECT_EQ(got, QString(c.withXdg));
    env.unset("XDG_DATA_HOME");
    env.set("XDG_CACHE_HOME", "relative/not/allowed");
    EXPECT_EQ(paths.specialFolder(c.csidl), QString(c.belowHome));
}

INSTANTIATE_TEST_SUITE_P(Csidl, SpecialFolders, ::testing::Values(
    SpecialCase{8, "/d/RecentDocuments", "/home/u/.local/share/RecentDocuments"},
    SpecialCase{32, "/c/velmoria/Temporary Internet Files", "/home/u/.cache/velmoria/Temporary Internet Files"},
    SpecialCase{33, "/d/velmoria/Cookies", "/home/u/.local/share/velmoria/Cookies"},
    SpecialCase{0, nullptr, nullptr}, SpecialCase{5, nullptr, nullptr}, SpecialCase{-1, nullptr, nullptr}));

TEST(LinuxSystemPaths, ShortPathIsThePathWhenItExists)
{
    QTemporaryDir dir;
    LinuxSystemPaths paths;
    EXPECT_EQ(paths.shortPathName(dir.path()), dir.path());
    EXPECT_EQ(paths.shortPathName(dir.path() + "/missing"), std::nullopt);
    EXPECT_EQ(paths.shortPathName(""), std::nullopt);
    EXPECT_EQ(paths.shortPathName(dir.path() + QChar(0) + "x"), std::nullopt);
}

TEST(LinuxSystemPaths, UserStateFolder)
{
    EnvGuard env;
    LinuxSystemPaths paths;
    env.set("HOME", "/home/u");
    env.set("XDG_STATE_HOME", "/s");
    EXPECT_EQ(paths.userStateFolder(), "/s/velmoria/");
    env.unset("XDG_STATE_HOME");
    EXPECT_EQ(paths.userStateFolder(), "/home/u/.local/state/velmoria/");
}

} // namespace
