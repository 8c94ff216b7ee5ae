// SPDX-License-Identifier: GPL-3.0-or-later
// Entry of the unit tests that need a running Qt application (widgets, timers, events).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
