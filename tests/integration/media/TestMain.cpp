// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/RenderPath.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The control reads the user's proxy settings: never the real user's here.
    QTemporaryDir userHive;
    if (qEnvironmentVariableIsEmpty("VELMORIA_HKCU_DIR"))
        qputenv("VELMORIA_HKCU_DIR", userHive.path().toUtf8());
    // The video needs a real GL surface: run under Xvfb, not the offscreen platform.
    QApplication app(argc, argv);
    // The picture takes the path the player would take on this display (VELMORIA_RENDER
    // forces one).
    RenderPath::choose();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
