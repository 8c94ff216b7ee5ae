// SPDX-License-Identifier: GPL-3.0-or-later
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "controls/PropertyBag.h"

TEST(PropertyBag, NamesAreStoredInLowerCaseAndMatchedWithoutCase)
{
    PropertyBag bag;
    bag.writeInt("MousePointer", 99, 0);
    ASSERT_EQ(bag.size(), 1);
    EXPECT_EQ(bag.entries()[0].name, "mousepointer");
    EXPECT_EQ(bag.readInt("MOUSEPOINTER", 0), 99);
    EXPECT_EQ(bag.readInt("mousePointer", 0), 99);
    bag.writeInt("MOUSEpointer", 3, 0);
    EXPECT_EQ(bag.size(), 1);
    EXPECT_EQ(bag.readInt("mousepointer", 0), 3);
}

TEST(PropertyBag, ValueEqualToDefaultIsNotWrittenAndDropsAnOlderOne)
{
    PropertyBag bag;
    bag.writeInt("Min", -100, -100);
    bag.writeBool("Snap", false, false);
    bag.writeColor("ForeColor", 51400, 51400);
    bag.writeFloat("HeadWidth", 0.0f, 0.0f);
    bag.writePicture("PictureUp", QPixmap());
    EXPECT_TRUE(bag.isEmpty());
    bag.writeInt("Min", 0, -100);
    EXPECT_TRUE(bag.contains("min"));
    bag.writeInt("Min", -100, -100);
    EXPECT_FALSE(bag.contains("min"));
}

TEST(PropertyBag, BooleansAreWrittenAsMinusOneAndZero)
{
    PropertyBag bag;
    bag.writeBool("Snap", true, false);
    bag.writeBool("Enabled", false, true);
    EXPECT_EQ(bag.value("snap").toInt(), -1);
    EXPECT_EQ(bag.value("enabled").toInt(), 0);
    EXPECT_TRUE(bag.readBool("Snap", false));
    EXPECT_FALSE(bag.readBool("Enabled", true));
}

TEST(PropertyBag, ReadersAreLenientAndFallBackToTheDefault)
{
    PropertyBag bag;
    bag.set("a", "True");
    bag.set("b", 1);
    bag.set("c", "not a number");
    bag.set("d", QVariant::fromValue<qint64>(-2147483643LL));  // a system colour as a signed number
    bag.set("e", 2.5);
    EXPECT_TRUE(bag.readBool("a", false));
    EXPECT_TRUE(bag.readBool("b", false));
    EXPECT_FALSE(bag.readBool("c", false));
    EXPECT_EQ(bag.readInt("c", 7), 7);
    EXPECT_EQ(bag.readInt("missing", -100), -100);
    EXPECT_EQ(bag.readColor("d", 0), 0x80000005u);
    EXPECT_FLOAT_EQ(bag.readFloat("e", 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(bag.readFloat("c", 1.0f), 1.0f);
}

TEST(PropertyBag, PicturesComeFromPixmapsImagesBytesAndPaths)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    QPixmap pix = QPixmap::fromImage(img);
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    PropertyBag bag;
    bag.writePicture("PictureUp", pix);
    bag.set("PictureDown", img);
    bag.set("PictureDisabled", png);
    bag.set("MouseIcon", QString("/no/such/file.png"));
    EXPECT_EQ(bag.readPicture("pictureup").cacheKey(), pix.cacheKey());
    EXPECT_EQ(bag.readPicture("picturedown").size(), QSize(3, 2));
    EXPECT_EQ(bag.readPicture("picturedisabled").toImage().pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_TRUE(bag.readPicture("mouseicon").isNull());
    EXPECT_TRUE(bag.readPicture("missing").isNull());
}
