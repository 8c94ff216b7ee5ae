// SPDX-License-Identifier: GPL-3.0-or-later
// Which drawing path the player takes for the GL driver it finds.
#include "platform/linux/browser/RenderPath.h"

#include <QQuickWindow>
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

} // namespace
