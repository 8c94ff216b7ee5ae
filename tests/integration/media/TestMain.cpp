#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The video needs a real GL surface: run under Xvfb, not the offscreen platform.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
