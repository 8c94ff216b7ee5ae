// SPDX-License-Identifier: GPL-3.0-or-later
// Which drawing path the player takes for the GL driver it finds.
#include "platform/linux/browser/RenderPath.h"

#include "platform/linux/browser/DisplayFingerprint.h"
#include "platform/linux/browser/RenderPathMemory.h"
#include "tests/unit/support/EnvGuard.h"

#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* renderer;
    bool software;
};

TEST(RenderPathTest, SoftwareRasterisersTakeTheSoftwarePathAndGpusTheGlPath)
{
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"", true},   // no GL at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"virgl", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderPath::isSoftwareRasteriser(QString::fromLatin1(c.renderer)), c.software) << c.renderer;
}

// Under Xvfb the driver is Mesa's software rasteriser: the web view draws on the software
// scene graph, and the switch of the environment can force either path.
TEST(RenderPathTest, XvfbTakesTheSoftwarePathUnlessForced)
{
    const QByteArray before = qgetenv("VELMORIA_RENDER");
    qunsetenv("VELMORIA_RENDER");
    EXPECT_TRUE(RenderPath::choose());
    EXPECT_TRUE(RenderPath::software());
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software")) << int(QQuickWindow::graphicsApi());
    qputenv("VELMORIA_RENDER", "gl");
    EXPECT_FALSE(RenderPath::choose());
    EXPECT_FALSE(RenderPath::software());
    qputenv("VELMORIA_RENDER", "software");
    EXPECT_TRUE(RenderPath::choose());
    EXPECT_TRUE(RenderPath::software());
    if (before.isNull()) qunsetenv("VELMORIA_RENDER");
    else qputenv("VELMORIA_RENDER", before);
    RenderPath::choose();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(RenderPathMemoryTest, KeepsOnePathPerSetUpTheNewestFirstAndOnlyAFew)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("velmoria/render-path"));
    const RenderPathMemory memory(file);
    EXPECT_FALSE(memory.find("0a1b").has_value());   // no file yet
    ASSERT_TRUE(memory.remember("0a1b", true));
    ASSERT_TRUE(memory.remember("2c3d", false));
    EXPECT_EQ(memory.find("0a1b"), std::optional<bool>(true));
    EXPECT_EQ(memory.find("2c3d"), std::optional<bool>(false));
    EXPECT_EQ(readAll(file), QByteArray("2c3d gl\n0a1b software\n"));
    // A set-up found again moves to the front with its new answer.
    ASSERT_TRUE(memory.remember("0a1b", false));
    EXPECT_EQ(readAll(file), QByteArray("0a1b gl\n2c3d gl\n"));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(memory.remember(QByteArray::number(i, 16) + "ff", true));
    EXPECT_EQ(readAll(file).count('\n'), RenderPathMemory::kKept);
    EXPECT_EQ(memory.find("13ff"), std::optional<bool>(true));
    EXPECT_FALSE(memory.find("0a1b").has_value());   // the oldest went
    // Not a key: nothing written, nothing found.
    EXPECT_FALSE(memory.remember("", true));
    EXPECT_FALSE(memory.remember("../x", true));
    EXPECT_FALSE(memory.find("").has_value());
}

TEST(RenderPathMemoryTest, ADamagedLineIsASetUpNotKnown)
{
    struct Damaged {
        const char* file;
        const char* key;
    };
    const Damaged cases[] = {
        {"0a1b software extra\n", "0a1b"},
        {"0a1b Software\n", "0a1b"},
        {"0a1b\n", "0a1b"},
        {"0A1B software\n", "0A1B"},
        {"0a1b  software\n", "0a1b"},
        {"\x00\xff\xfe software\n", "\x00\xff\xfe"},
        {"zz software\n", "zz"},
    };
    for (const Damaged& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("render-path"));
        writeAll(file, QByteArray(c.file));
        const RenderPathMemory memory(file);
        EXPECT_FALSE(memory.find(QByteArray(c.key)).has_value()) << c.file;
        // Remembering still works, and the damaged line is not carried on.
        ASSERT_TRUE(memory.remember("77", true)) << c.file;
        EXPECT_EQ(readAll(file), QByteArray("77 software\n")) << c.file;
    }
    // A huge file is read only as far as a few set-ups need.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("render-path"));
    writeAll(file, QByteArray(1 << 20, 'a') + "\n0a1b software\n");
    EXPECT_FALSE(RenderPathMemory(file).find("0a1b").has_value());
}

// What decides the driver changes the key; the same facts give the same key.
TEST(DisplayFingerprintTest, ChangesWithWhatDecidesTheDriver)
{
    const QByteArray text = DisplayFingerprint::text();
    EXPECT_EQ(DisplayFingerprint::key(text), DisplayFingerprint::key(DisplayFingerprint::text()));
    EXPECT_EQ(DisplayFingerprint::key(text).size(), 32);
    // Under Xvfb: the X server is asked, and it offers no direct rendering.
    EXPECT_TRUE(text.contains("\nx DRI3 no\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nx GLX ")) << text.toStdString();
    // Mesa as installed here, by the file a vendor library's name leads to.
    EXPECT_TRUE(text.contains("\nlib libGLX_mesa.so.0 libGLX_mesa.so.0.0.0 ")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nlib swrast_dri.so swrast_dri.so ")) << text.toStdString();
    const std::pair<const char*, QByteArray> changes[] = {
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"GALLIUM_DRIVER", "softpipe"},
        {"__GLX_VENDOR_LIBRARY_NAME", "nvidia"},
        {"QT_QPA_PLATFORM", "wayland"},
        {"DISPLAY", ":97"},
    };
    for (const auto& [name, value] : changes) {
        EnvGuard env;
        env.set(name, value);
        EXPECT_NE(DisplayFingerprint::key(DisplayFingerprint::text()), DisplayFingerprint::key(text)) << name;
    }
}

// The first start on a set-up asks the driver and remembers; the next one takes the
// remembered path without asking, and keeps GL out of the window system until the
// application object is made.
TEST(RenderPathTest, ASetUpAskedOnceIsRememberedAndNotAskedAgain)
{
    EnvGuard env;
    env.unset("VELMORIA_RENDER");
    env.unset("QT_XCB_GL_INTEGRATION");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("render-path"));
    const RenderPath::Early first = RenderPath::decideEarly(file);
    EXPECT_FALSE(first.software.has_value());
    EXPECT_FALSE(first.glKeptOut);
    EXPECT_TRUE(RenderPath::choose(first, file));   // Xvfb: asked, software
    EXPECT_EQ(RenderPathMemory(file).find(first.key), std::optional<bool>(true));

    const RenderPath::Early second = RenderPath::decideEarly(file);
    EXPECT_EQ(second.key, first.key);
    EXPECT_EQ(second.software, std::optional<bool>(true));
    EXPECT_TRUE(second.glKeptOut);
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
    EXPECT_TRUE(RenderPath::choose(second, file));
    // Programs the player starts do not inherit it.
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));

    // What is remembered is taken as it stands (the driver here would say software).
    ASSERT_TRUE(RenderPathMemory(file).remember(first.key, false));
    const RenderPath::Early third = RenderPath::decideEarly(file);
    EXPECT_EQ(third.software, std::optional<bool>(false));
    EXPECT_FALSE(third.glKeptOut);
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    EXPECT_FALSE(RenderPath::choose(third, file));
    EXPECT_FALSE(RenderPath::software());

    // A user's own integration stands.
    {
        EnvGuard own;
        own.set("QT_XCB_GL_INTEGRATION", "xcb_egl");
        ASSERT_TRUE(RenderPathMemory(file).remember(DisplayFingerprint::key(DisplayFingerprint::text()), true));
        const RenderPath::Early fourth = RenderPath::decideEarly(file);
        EXPECT_EQ(fourth.software, std::optional<bool>(true));
        EXPECT_FALSE(fourth.glKeptOut);
        EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_egl"));
        RenderPath::choose(fourth, file);
        EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_egl"));
    }
    RenderPath::choose();
}

} // namespace
