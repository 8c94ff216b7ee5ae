// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/RenderPath.h"
#include "platform/linux/browser/WebEngineBrowser.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    WebEngineBrowser::registerSchemes();
    QApplication app(argc, argv);
    RenderPath::choose();
    return RUN_ALL_TESTS();
}
