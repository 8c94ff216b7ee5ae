// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/ShaderCacheGuard.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>
#include "tests/unit/support/SmallDisk.h"

#include <gtest/gtest.h>


namespace {

class ShaderCacheGuardTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        for (const char* v : {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"})
            qunsetenv(v);
        qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    }
    void TearDown() override
    {
        for (const char* v : {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "XDG_CACHE_HOME"}) qunsetenv(v);
    }
};

TEST_F(ShaderCacheGuardTest, FindsTheDriversCacheFolder)
{
    EXPECT_EQ(ShaderCacheGuard::cacheFolder(), dir.path() + "/mesa_shader_cache");
    qputenv("XDG_CACHE_HOME", "relative/cache");   // not absolute: ignored, as the driver does
    EXPECT_EQ(ShaderCacheGuard::cacheFolder(), QDir::homePath() + "/.cache/mesa_shader_cache");
    qputenv("MESA_SHADER_CACHE_DIR", "/somewhere/else");
    EXPECT_EQ(ShaderCacheGuard::cacheFolder(), "/somewhere/else");
}

TEST_F(ShaderCacheGuardTest, AFolderNotMadeYetCountsTheSpaceOfWhereItWouldBe)
{
    const std::int64_t free = ShaderCacheGuard::freeBytes(dir.path() + "/not/made/yet");
    EXPECT_GT(free, 0);
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(QStorageInfo(dir.path()).bytesAvailable()), 16.0 * 1024 * 1024);
}

TEST_F(ShaderCacheGuardTest, LeavesTheCacheOnWithRoomAndTheUsersChoiceAlone)
{
    if (ShaderCacheGuard::freeBytes(dir.path()) < ShaderCacheGuard::minimumFreeBytes) GTEST_SKIP() << "this disk is nearly full";
    EXPECT_FALSE(ShaderCacheGuard::apply());
    EXPECT_FALSE(qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"));
    qputenv("MESA_SHADER_CACHE_DISABLE", "false");
    EXPECT_FALSE(ShaderCacheGuard::apply());
    EXPECT_EQ(qgetenv("MESA_SHADER_CACHE_DISABLE"), "false");
}

TEST_F(ShaderCacheGuardTest, SwitchesTheCacheOffOnANearlyFullDisk)
{
    SmallDisk disk("1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting needs root";
    qputenv("XDG_CACHE_HOME", QFile::encodeName(disk.path()));
    EXPECT_TRUE(ShaderCacheGuard::apply());
    EXPECT_EQ(qgetenv("MESA_SHADER_CACHE_DISABLE"), "true");
}

}
