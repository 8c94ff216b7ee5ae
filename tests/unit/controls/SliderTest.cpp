// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/unit/controls/MouseSend.h"
#include "tests/unit/controls/Pictures.h"
#include "tests/unit/controls/HostForms.h"
#include "controls/PropertyBag.h"
#include "controls/Slider.h"

namespace {

// Where the handle picture sits in a rendering: its left edge (horizontal) or top
// edge (vertical); -1 when it is not found exactly once.
int handleAt(const QImage& shot, const Slider& s)
{
    const bool vertical = s.Style() != 0;
    const QImage& h = vertical ? s.pictures().handle2 : s.pictures().handle;
    const int span = vertical ? shot.height() : shot.width();
    int found = -1;
    for (int at = 0; at + (vertical ? h.height() : h.width()) <= span; ++at) {
        const QImage part = vertical ? shot.copy(4, at, h.width(), h.height()) : shot.copy(at, 4, h.width(), h.height());
        if (part == h.convertToFormat(part.format())) {
            if (found >= 0) return -1;
            found = at;
        }
    }
    return found;
}

// The main window's volume slider.
struct VolumeSlider : ::testing::Test {
    VolumeSlider()
    {
        slider.ReadProperties(volumeSliderForm());
        slider.resize(166, 20);
        slider.show();
    }

    QStringList recordEvents()
    {
        QObject::connect(&slider, &Slider::Scroll, [this] { log << "Scroll"; });
        QObject::connect(&slider, &Slider::Change, [this] { log << QString("Change %1").arg(slider.Value()); });
        QObject::connect(&slider, &Slider::Click, [this] { log << "Click"; });
        QObject::connect(&slider, &Slider::MouseUp, [this](short b, short, float, float) { log << QString("MouseUp %1").arg(b); });
        QObject::connect(&slider, &Slider::DblClick, [this](int& v) { log << QString("DblClick %1").arg(v); });
        return log;
    }

    void drag(double x, double y = 10)
    {
        press(&slider, {x, y});
        moveTo(&slider, {x, y}, Qt::LeftButton);
    }

    Slider slider;
    QStringList log;
};

} // namespace

TEST(SliderPicturesTest, TenPicturesWithFixedSizes)
{
    const SliderPictures p = SliderPictures::make();
    EXPECT_EQ(p.left.size(), QSize(11, 20));
    EXPECT_EQ(p.right.size(), QSize(14, 20));
    EXPECT_EQ(p.handle.size(), QSize(19, 10));
    EXPECT_EQ(p.fullFill.size(), QSize(1, 20));
    EXPECT_EQ(p.emptyFill.size(), QSize(1, 20));
    EXPECT_EQ(p.up.size(), QSize(20, 14));
    EXPECT_EQ(p.down.size(), QSize(20, 11));
    EXPECT_EQ(p.handle2.size(), QSize(10, 19));
    EXPECT_EQ(p.fullFill2.size(), QSize(20, 1));
    EXPECT_EQ(p.emptyFill2.size(), QSize(20, 1));
    // The groove's edges differ from the groove, so a repainted groove stays framed.
    EXPECT_NE(p.emptyFill.pixel(0, 5), p.emptyFill.pixel(0, 6));
    EXPECT_NE(p.emptyFill.pixel(0, 13), p.emptyFill.pixel(0, 12));
}

TEST_F(VolumeSlider, HandleSitsWhereTheValueSays)
{
    for (auto [value, left] : {std::pair{0, 10}, {50, 72}, {100, 132}, {1, 12}, {99, 132}, {3, 14}}) {
        slider.setValue(value);
        EXPECT_EQ(handleAt(renderOf(slider), slider), left) << "value " << value;
    }
}

TEST_F(VolumeSlider, GrooveIsShadedBetweenTheTwoColoursAndBackColour)
{
    slider.setValue(50);
    const QImage shot = renderOf(slider);
    for (int y = 6; y <= 12; ++y) {
        EXPECT_EQ(shot.pixel(40, y), qRgb(108, 118, 130)) << y;
        EXPECT_EQ(shot.pixel(120, y), qRgb(0, 0, 0)) << y;
    }
    EXPECT_EQ(shot.pixel(40, 5), slider.pictures().fullFill.pixel(0, 5));
    EXPECT_EQ(shot.pixel(120, 13), slider.pictures().emptyFill.pixel(0, 13));
    slider.setValue(0);
    EXPECT_EQ(renderOf(slider).pixel(10, 8), slider.pictures().handle.pixel(0, 4));
    slider.setBackColor(OleColors::fromRgb(0, 0, 255));
    EXPECT_EQ(renderOf(slider).pixel(120, 9), qRgb(0, 0, 255));
    EXPECT_EQ(slider.pictures().emptyFill2.pixel(9, 0), qRgb(0, 0, 255));
}

TEST_F(VolumeSlider, PointerDragSetsTheValueThenRaisesScrollAndChange)
{
    recordEvents();
    drag(91);
    EXPECT_EQ(slider.Value(), 59);
    EXPECT_EQ(log, QStringList({"Scroll", "Change 59"}));
    // The handle stays under the pointer: R(91 - 9.5) = 82 (Snap would put it at 82 too).
    EXPECT_EQ(handleAt(renderOf(slider), slider), 82);
}

TEST_F(VolumeSlider, SnapDrawsTheHandleAtTheWholeValue)
{
    drag(92);
    EXPECT_EQ(slider.Value(), 60);
    EXPECT_EQ(handleAt(renderOf(slider), slider), 82);
    slider.setSnap(true);
    drag(92);
    EXPECT_EQ(handleAt(renderOf(slider), slider), 84);
}

TEST_F(VolumeSlider, DragShadesByThePointerUntilTheNextSetter)
{
    drag(92);
    const double t = 82.5 / 141.0;
    const QRgb expected = qRgb(qRound(63 * (1 - t) + 153 * t), qRound(63 * (1 - t) + 173 * t),
                               qRound(63 * (1 - t) + 198 * t));
    release(&slider, {92, 10});
    EXPECT_EQ(renderOf(slider).pixel(30, 9), expected);
    slider.setForeColor(slider.ForeColor());
    EXPECT_EQ(handleAt(renderOf(slider), slider), 84);
}

TEST_F(VolumeSlider, DragBeyondTheEndsStopsAtMinAndMax)
{
    drag(500);
    EXPECT_EQ(slider.Value(), 100);
    EXPECT_EQ(handleAt(renderOf(slider), slider), 133);
    moveTo(&slider, {-40, 10}, Qt::LeftButton);
    EXPECT_EQ(slider.Value(), 0);
    EXPECT_EQ(handleAt(renderOf(slider), slider), 10);
}

TEST_F(VolumeSlider, OnlyAPureLeftDragMovesTheValue)
{
    recordEvents();
    moveTo(&slider, {91, 10}, Qt::RightButton);
    moveTo(&slider, {91, 10}, Qt::LeftButton | Qt::RightButton);
    moveTo(&slider, {91, 10});
    EXPECT_EQ(slider.Value(), 0);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(VolumeSlider, PressAndReleaseWithoutMovingOnlyClicks)
{
    recordEvents();
    press(&slider, {91, 10});
    release(&slider, {91, 10});
    EXPECT_EQ(slider.Value(), 0);
    EXPECT_EQ(log, QStringList({"MouseUp 1", "Click"}));
}

TEST_F(VolumeSlider, MouseUpReportsLayoutUnits)
{
    QSignalSpy ups(&slider, &Slider::MouseUp);
    release(&slider, {10, 3}, Qt::RightButton, Qt::AltModifier);
    ASSERT_EQ(ups.count(), 1);
    EXPECT_EQ(ups[0][0].value<short>(), 2);
    EXPECT_EQ(ups[0][1].value<short>(), 4);
    EXPECT_FLOAT_EQ(ups[0][2].toFloat(), 150.0f);
    EXPECT_FLOAT_EQ(ups[0][3].toFloat(), 45.0f);
}

TEST_F(VolumeSlider, DoubleClickJumpsToTheLastPointerPosition)
{
    recordEvents();
    moveTo(&slider, {91, 10});
    doubleClick(&slider, {0, 0});
    EXPECT_EQ(slider.Value(), 59);
    EXPECT_EQ(log, QStringList({"Scroll", "Change 59", "DblClick 59"}));
}

TEST_F(VolumeSlider, DblClickHandlerWritesTheStoredValueDirectly)
{
    slider.setValue(10);
    const QImage before = renderOf(slider);
    QObject::connect(&slider, &Slider::DblClick, [](int& v) { v = 1000; });
    slider.setEnabled(false);
    doubleClick(&slider, {91, 10});
    EXPECT_EQ(slider.Value(), 1000);  // beyond Max: no limits on this path
    EXPECT_EQ(renderOf(slider), before);
}

TEST_F(VolumeSlider, DisabledIgnoresThePointerButFollowsKeys)
{
    recordEvents();
    slider.setEnabled(false);
    drag(91);
    moveTo(&slider, {120, 10});
    doubleClick(&slider, {120, 10});
    EXPECT_EQ(slider.Value(), 0);
    EXPECT_EQ(log, QStringList({"DblClick 0"}));
    key(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.Value(), 1);
}

TEST_F(VolumeSlider, KeysStepTheValueAndRaiseChangeThenScroll)
{
    recordEvents();
    struct Case { int key; int from; int to; };
    for (const Case c : {Case{Qt::Key_Right, 50, 51}, Case{Qt::Key_Left, 50, 49}, Case{Qt::Key_Right, 100, 100},
                         Case{Qt::Key_Left, 0, 0}, Case{Qt::Key_Up, 50, 50}, Case{Qt::Key_A, 7, 7}}) {
        slider.setValue(c.from);
        log.clear();
        key(&slider, c.key);
        EXPECT_EQ(slider.Value(), c.to) << c.key;
        EXPECT_EQ(log, QStringList({QString("Change %1").arg(c.to), "Scroll"})) << c.key;
    }
}

TEST_F(VolumeSlider, KeyPressPutsTheHandleBackOnTheValue)
{
    drag(92);
    key(&slider, Qt::Key_Shift);
    EXPECT_EQ(handleAt(renderOf(slider), slider), 84);
}

TEST_F(VolumeSlider, SettersLimitAndRaiseChange)
{
    QSignalSpy changes(&slider, &Slider::Change);
    slider.setValue(150);
    EXPECT_EQ(slider.Value(), 100);
    slider.setValue(-3);
    EXPECT_EQ(slider.Value(), 0);
    slider.setMin(100);
    EXPECT_EQ(slider.Min(), 99);
    EXPECT_EQ(slider.Value(), 99);
    slider.setMin(0);
    slider.setMax(-5);
    EXPECT_EQ(slider.Max(), 1);
    EXPECT_EQ(slider.Value(), 1);
    slider.setBackColor(0);
    slider.setForeColor(0);
    slider.setForeColor2(0);
    EXPECT_EQ(changes.count(), 8);
    slider.setEnabled(true);
    slider.setSnap(false);
    slider.setStyle(0);
    EXPECT_EQ(changes.count(), 8);
}

TEST_F(VolumeSlider, ChangeHandlerReadsTheNewValue)
{
    int seen = -1;
    QObject::connect(&slider, &Slider::Change, [&] { seen = slider.Value(); });
    slider.setValue(42);
    EXPECT_EQ(seen, 42);
}

TEST(SliderShape, RefitKeepsTheHeightAndAMinimumLength)
{
    Slider s;
    s.resize(40, 50);
    s.show();
    EXPECT_EQ(s.size(), QSize(63, 20));
    s.resize(166, 20);
    s.setStyle(1);
    EXPECT_EQ(s.size(), QSize(20, 166));
    s.resize(20, 30);
    EXPECT_EQ(s.size(), QSize(20, 63));
    s.setStyle(0);
    EXPECT_EQ(s.size(), QSize(63, 20));
}

TEST(SliderShape, NewSliderHasItsCreationValues)
{
    Slider s;
    EXPECT_EQ(s.Min(), -100);
    EXPECT_EQ(s.Max(), 100);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(s.ForeColor(), 51400u);
    EXPECT_EQ(s.ForeColor2(), 200u);
    EXPECT_TRUE(s.Enabled());
    EXPECT_FALSE(s.Snap());
    PropertyBag bag;
    s.WriteProperties(bag);
    EXPECT_TRUE(bag.isEmpty());
}

TEST(SliderVertical, HandleGrowsUpwardsAndDragsByY)
{
    Slider s;
    s.resize(166, 20);
    s.setStyle(1);
    s.show();
    s.setMin(0);
    s.setMax(100);
    for (auto [value, top] : {std::pair{0, 136}, {50, 76}, {100, 14}}) {
        s.setValue(value);
        EXPECT_EQ(handleAt(renderOf(s), s), top) << value;
    }
    // Keys keep their meaning on a vertical slider.
    key(&s, Qt::Key_Left);
    EXPECT_EQ(s.Value(), 99);
    press(&s, {10, 83});
    moveTo(&s, {10, 83}, Qt::LeftButton);
    EXPECT_EQ(s.Value(), 48);
    EXPECT_EQ(handleAt(renderOf(s), s), 78);
    moveTo(&s, {10, -100}, Qt::LeftButton);
    EXPECT_EQ(s.Value(), 100);
    EXPECT_EQ(handleAt(renderOf(s), s), 14);
}

TEST(SliderSaved, HostFormRoundTrips)
{
    Slider s;
    s.resize(166, 20);
    s.setMin(0);
    s.setForeColor(4144959);
    s.setForeColor2(13020569);
    PropertyBag bag;
    s.WriteProperties(bag);
    QStringList names;
    for (const auto& e : bag.entries()) names << e.name;
    EXPECT_EQ(names, QStringList({"min", "forecolor", "forecolor2"}));
    Slider back;
    back.ReadProperties(bag);
    EXPECT_EQ(back.Min(), 0);
    EXPECT_EQ(back.Max(), 100);
    EXPECT_EQ(back.ForeColor(), 4144959u);
    EXPECT_EQ(back.ForeColor2(), 13020569u);
}

TEST(SliderSaved, SavedRangeAndValueComeBackAsSaved)
{
    struct Case { int min, max, value, style; bool snap, enabled; };
    for (const Case c : {Case{0, 1000, 500, 0, false, true}, Case{-500, -300, -400, 1, true, false},
                         Case{200, 300, 250, 0, true, true}, Case{-100, 100, -100, 2, false, false}}) {
        Slider s;
        s.setMin(-100000);
        s.setMax(100000);
        s.setMin(c.min);
        s.setMax(c.max);
        s.setValue(c.value);
        s.setStyle(c.style);
        s.setSnap(c.snap);
        s.setEnabled(c.enabled);
        s.setBackColor(0x80000005u);
        PropertyBag bag;
        s.WriteProperties(bag);
        Slider back;
        back.ReadProperties(bag);
        EXPECT_EQ(back.Min(), c.min);
        EXPECT_EQ(back.Max(), c.max);
        EXPECT_EQ(back.Value(), c.value);
        EXPECT_EQ(back.Style(), c.style);
        EXPECT_EQ(back.Snap(), c.snap);
        EXPECT_EQ(back.Enabled(), c.enabled);
        EXPECT_EQ(back.BackColor(), 0x80000005u);
    }
}
