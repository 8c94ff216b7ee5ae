// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "controls/OleColor.h"
#include "controls/Twips.h"

TEST(Twips, FifteenToAPixelAtNinetySixDotsPerInch)
{
    struct Case { double dpi; double perPixel; };
    for (const Case c : {Case{96, 15}, Case{120, 12}, Case{144, 10}, Case{0, 15}})
        EXPECT_DOUBLE_EQ(Twips::perPixel(c.dpi), c.perPixel) << c.dpi;
    EXPECT_DOUBLE_EQ(Twips::fromPixels(91, 15), 1365);
    EXPECT_DOUBLE_EQ(Twips::toPixels(1365, 15), 91);
    // Placement rounds halves to the even pixel.
    EXPECT_EQ(Twips::toWholePixels(22.5, 15), 2);
    EXPECT_EQ(Twips::toWholePixels(37.5, 15), 2);
    EXPECT_EQ(Twips::toWholePixels(52.5, 15), 4);
}

TEST(OleColor, RedIsTheLowByteAndTheHighBitNamesASystemColour)
{
    EXPECT_EQ(OleColors::toRgb(0x00C6AD99u), qRgb(153, 173, 198));
    EXPECT_EQ(OleColors::toRgb(4144959u), qRgb(63, 63, 63));
    EXPECT_EQ(OleColors::fromRgb(200, 200, 0), 0x0000C8C8u);
    EXPECT_EQ(OleColors::toRgb(0x80000005u), QGuiApplication::palette().color(QPalette::Base).rgb());
    EXPECT_EQ(OleColors::toRgb(0x8000000Fu), QGuiApplication::palette().color(QPalette::Button).rgb());
}
