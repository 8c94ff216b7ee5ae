// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/WrapLabel.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(WrapLabel, HeightFollowsTheWrappedText)
{
    WrapLabel label;
    label.setGeometry(3, 48, 324, 13);
    const int line = label.fontMetrics().height();

    label.setText(QString());
    EXPECT_EQ(label.height(), line);

    label.setText(QStringLiteral("Short"));
    EXPECT_EQ(label.height(), line);

    // Two lines of their own, the second too long for the width: three lines or more.
    label.setText(QStringLiteral("New version of Velmoria is now available for download.\r\n"
                                 "Click here to download version 1.8.0.1 of the player, with more words than fit"));
    EXPECT_GE(label.height(), 3 * line);
    EXPECT_EQ(label.width(), 324);
    EXPECT_EQ(label.pos(), QPoint(3, 48));

    // And back to one line.
    label.setText(QStringLiteral("x"));
    EXPECT_EQ(label.height(), line);
}

TEST(WrapLabel, TextIsNeverMarkup)
{
    WrapLabel label;
    label.setText(QStringLiteral("<b>1.8</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

}
