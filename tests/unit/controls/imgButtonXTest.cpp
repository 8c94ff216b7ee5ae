// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/unit/controls/MouseSend.h"
#include "tests/unit/controls/Pictures.h"
#include "controls/PropertyBag.h"
#include "controls/imgButtonX.h"

namespace {

const QRgb kUp = qRgb(0, 0, 200);
const QRgb kDown = qRgb(200, 0, 0);
const QRgb kDis = qRgb(90, 90, 90);

struct ButtonFixture : ::testing::Test {
    ButtonFixture()
    {
        up = solidPicture(44, 70, kUp);
        down = solidPicture(44, 70, kDown);
        dis = solidPicture(44, 70, kDis);
        button.setPictureUp(up);
        button.setPictureDown(down);
        button.setPictureDisabled(dis);
    }

    // Records each event with the face shown while the host's handler runs.
    QStringList recordEvents()
    {
        auto faceName = [this] {
            const qint64 k = button.face().cacheKey();
            return k == up.cacheKey() ? QString("up") : k == down.cacheKey() ? QString("down")
                 : k == dis.cacheKey() ? QString("disabled") : QString("empty");
        };
        QObject::connect(&button, &imgButtonX::MouseDown, [this, faceName](short b, short, float, float) {
            log << QString("MouseDown %1 %2").arg(b).arg(faceName()); });
        QObject::connect(&button, &imgButtonX::MouseUp, [this, faceName](short b, short, float, float) {
            log << QString("MouseUp %1 %2").arg(b).arg(faceName()); });
        QObject::connect(&button, &imgButtonX::Click, [this, faceName] { log << "Click " + faceName(); });
        return log;
    }

    QPixmap up, down, dis;
    imgButtonX button;
    QStringList log;
};

} // namespace

TEST_F(ButtonFixture, LeftClickRaisesEachEventBeforeTheFaceChanges)
{
    recordEvents();
    press(&button, {10, 10});
    EXPECT_EQ(button.face().cacheKey(), down.cacheKey());
    EXPECT_EQ(renderOf(button).pixel(20, 30), kDown);
    release(&button, {10, 10});
    EXPECT_EQ(button.face().cacheKey(), up.cacheKey());
    EXPECT_EQ(renderOf(button).pixel(20, 30), kUp);
    EXPECT_EQ(log, QStringList({"MouseDown 1 up", "MouseUp 1 down", "Click up"}));
}

TEST_F(ButtonFixture, OtherButtonsSwapTheFaceButDoNotClick)
{
    recordEvents();
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        press(&button, {5, 5}, b);
        EXPECT_EQ(button.face().cacheKey(), down.cacheKey());
        release(&button, {5, 5}, b);
        EXPECT_EQ(button.face().cacheKey(), up.cacheKey());
    }
    EXPECT_EQ(log, QStringList({"MouseDown 2 up", "MouseUp 2 down", "MouseDown 4 up", "MouseUp 4 down"}));
}

TEST_F(ButtonFixture, ReleaseAwayFromTheFaceIsNoClick)
{
    recordEvents();
    press(&button, {10, 10});
    moveTo(&button, {100, 10}, Qt::LeftButton);
    release(&button, {100, 10});
    EXPECT_EQ(log, QStringList({"MouseDown 1 up", "MouseUp 1 down"}));
    EXPECT_EQ(button.face().cacheKey(), up.cacheKey());
}

TEST_F(ButtonFixture, PointerPositionsAreReportedInLayoutUnits)
{
    QSignalSpy downs(&button, &imgButtonX::MouseDown);
    QSignalSpy moves(&button, &imgButtonX::MouseMove);
    press(&button, {3, 4}, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    moveTo(&button, {7, 2}, Qt::RightButton);
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0][0].value<short>(), 2);
    EXPECT_EQ(downs[0][1].value<short>(), 3);
    EXPECT_FLOAT_EQ(downs[0][2].toFloat(), 45.0f);
    EXPECT_FLOAT_EQ(downs[0][3].toFloat(), 60.0f);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].value<short>(), 2);
    EXPECT_FLOAT_EQ(moves[0][2].toFloat(), 105.0f);
    EXPECT_EQ(button.face().cacheKey(), down.cacheKey());  // a move does not change the face
}

TEST_F(ButtonFixture, DisabledButtonShowsItsDisabledFaceAndRaisesNothing)
{
    recordEvents();
    QSignalSpy moves(&button, &imgButtonX::MouseMove);
    button.setEnabled(false);
    EXPECT_EQ(renderOf(button).pixel(1, 1), kDis);
    press(&button, {5, 5});
    moveTo(&button, {6, 6});
    release(&button, {5, 5});
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(moves.count(), 0);
    button.setEnabled(true);
    EXPECT_EQ(button.face().cacheKey(), up.cacheKey());
}

TEST_F(ButtonFixture, DisabledWithoutPictureKeepsItsSizeAndShowsAnEmptyFace)
{
    button.setPictureDisabled(QPixmap());
    button.setEnabled(false);
    EXPECT_TRUE(button.face().isNull());
    EXPECT_EQ(button.size(), QSize(44, 70));
}

TEST_F(ButtonFixture, NewUpPictureShowsAtOnceEvenWhenDisabledOrHeld)
{
    const QPixmap muted = solidPicture(43, 70, qRgb(0, 150, 0));
    press(&button, {5, 5});
    button.setPictureUp(muted);
    EXPECT_EQ(button.face().cacheKey(), muted.cacheKey());
    EXPECT_EQ(button.size(), QSize(43, 70));
    button.setEnabled(false);
    const QPixmap other = solidPicture(20, 10, qRgb(0, 0, 50));
    button.setPictureUp(other);
    EXPECT_EQ(button.face().cacheKey(), other.cacheKey());
    EXPECT_FALSE(button.Enabled());
    EXPECT_EQ(button.size(), QSize(20, 10));
}

TEST_F(ButtonFixture, NewDownPictureWaitsForTheNextPress)
{
    press(&button, {5, 5});
    const QPixmap other = solidPicture(44, 70, qRgb(0, 99, 99));
    button.setPictureDown(other);
    EXPECT_EQ(button.face().cacheKey(), down.cacheKey());
    release(&button, {5, 5});
    press(&button, {5, 5});
    EXPECT_EQ(button.face().cacheKey(), other.cacheKey());
}

TEST_F(ButtonFixture, DownFaceOfAnotherSizeIsCutOrLeavesBackground)
{
    button.setPictureDown(solidPicture(60, 80, kDown));
    press(&button, {5, 5});
    QImage shot = renderOf(button);
    EXPECT_EQ(shot.size(), QSize(44, 70));
    EXPECT_EQ(shot.pixel(43, 69), kDown);
    release(&button, {5, 5});

    button.setPictureDown(solidPicture(10, 10, kDown));
    press(&button, {5, 5});
    shot = renderOf(button);
    EXPECT_EQ(button.size(), QSize(44, 70));
    EXPECT_EQ(shot.pixel(9, 9), kDown);
    EXPECT_NE(shot.pixel(30, 30), kDown);
    EXPECT_NE(shot.pixel(30, 30), kUp);
}

TEST_F(ButtonFixture, HostCannotResizeIt)
{
    button.resize(100, 20);
    EXPECT_EQ(button.size(), QSize(44, 70));
    button.setGeometry(5, 5, 10, 10);
    EXPECT_EQ(button.size(), QSize(44, 70));
}

TEST_F(ButtonFixture, HoverPictureIsKeptButNeverShownNorSaved)
{
    const QPixmap hover = solidPicture(80, 80, qRgb(1, 2, 3));
    button.setPictureHover(hover);
    EXPECT_EQ(button.PictureHover().cacheKey(), hover.cacheKey());
    EXPECT_EQ(button.size(), QSize(44, 70));
    moveTo(&button, {5, 5});
    EXPECT_EQ(button.face().cacheKey(), up.cacheKey());
    PropertyBag bag;
    button.WriteProperties(bag);
    imgButtonX restored;
    restored.ReadProperties(bag);
    EXPECT_TRUE(restored.PictureHover().isNull());
}

TEST_F(ButtonFixture, SettersReportTheirPropertyNames)
{
    QSignalSpy changed(&button, &imgButtonX::propertyChanged);
    button.InitProperties();
    QStringList names;
    for (const auto& args : changed) names << args[0].toString();
    EXPECT_EQ(names, QStringList({"Enabled", "MouseIcon", "MousePointer", "PictureUp", "PictureDown",
                                  "PictureDisabled"}));
    EXPECT_EQ(button.size(), QSize(0, 0));
}

TEST(ButtonSaved, HostFormRoundTripsWithDefaultsLeftOut)
{
    imgButtonX button;
    const QPixmap up = solidPicture(177, 35, kUp), down = solidPicture(177, 35, kDown);
    const QPixmap cursor = solidPicture(32, 32, qRgb(255, 255, 255));
    button.setMousePointer(99);
    button.setMouseIcon(cursor);
    button.setPictureUp(up);
    button.setPictureDown(down);
    PropertyBag bag;
    button.WriteProperties(bag);
    QStringList names;
    for (const auto& e : bag.entries()) names << e.name;
    EXPECT_EQ(names, QStringList({"mouseicon", "mousepointer", "pictureup", "picturedown"}));

    imgButtonX restored;
    restored.ReadProperties(bag);
    EXPECT_TRUE(restored.Enabled());
    EXPECT_EQ(restored.MousePointer(), 99);
    EXPECT_EQ(restored.PictureUp().cacheKey(), up.cacheKey());
    EXPECT_EQ(restored.PictureDown().cacheKey(), down.cacheKey());
    EXPECT_EQ(restored.face().cacheKey(), up.cacheKey());
    EXPECT_EQ(restored.size(), QSize(177, 35));
    EXPECT_EQ(restored.cursor().shape(), Qt::BitmapCursor);
}

TEST(ButtonSaved, ButtonSavedDisabledComesBackWithItsDisabledFace)
{
    PropertyBag bag;
    bag.set("ENABLED", 0);
    bag.set("PictureUp", QVariant::fromValue(solidPicture(89, 36, kUp)));
    bag.set("picturedisabled", QVariant::fromValue(solidPicture(89, 36, kDis)));
    imgButtonX button;
    button.ReadProperties(bag);
    EXPECT_FALSE(button.Enabled());
    EXPECT_EQ(renderOf(button).pixel(3, 3), kDis);
    PropertyBag again;
    button.WriteProperties(again);
    EXPECT_EQ(again.value("enabled").toInt(), 0);
}

TEST_F(ButtonFixture, DoubleClickIsOneClickThenADoubleClick)
{
    recordEvents();
    press(&button, {10, 10});
    release(&button, {10, 10});
    doubleClick(&button, {10, 10});
    EXPECT_EQ(button.face().cacheKey(), down.cacheKey());
    release(&button, {10, 10});
    EXPECT_EQ(button.face().cacheKey(), up.cacheKey());
    EXPECT_EQ(log, QStringList({"MouseDown 1 up", "MouseUp 1 down", "Click up", "MouseUp 1 down"}));

    // The next plain click is a click again.
    log.clear();
    press(&button, {10, 10});
    release(&button, {10, 10});
    EXPECT_EQ(log, QStringList({"MouseDown 1 up", "MouseUp 1 down", "Click up"}));
}
