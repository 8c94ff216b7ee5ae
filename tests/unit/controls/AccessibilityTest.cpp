// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive tools see of the drawn controls and what they can do with them, and
// the keyboard's way to the buttons.
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "controls/ControlAccessibility.h"
#include "tests/unit/controls/ForeignWidget.h"
#include "tests/unit/controls/MouseSend.h"
#include "tests/unit/controls/Pictures.h"
#include "controls/QxProgress.h"
#include "controls/Slider.h"
#include "controls/imgButtonX.h"

namespace {

struct AccessibilityTest : ::testing::Test {
    AccessibilityTest()
    {
        ControlAccessibility::install();
        stop = new imgButtonX(&host);
        stop->setPictureUp(solidPicture(44, 70, qRgb(0, 0, 200)));
        stop->setPictureDown(solidPicture(44, 70, qRgb(200, 0, 0)));
        stop->setAccessibleName(QStringLiteral("Stop"));
        stop->move(0, 0);
        volume = new Slider(&host);
        volume->setMin(0);
        volume->setMax(100);
        volume->setValue(50);
        volume->setAccessibleName(QStringLiteral("Volume"));
        volume->move(60, 0);
        mute = new imgButtonX(&host);
        mute->setPictureUp(solidPicture(43, 70, qRgb(0, 200, 0)));
        mute->setAccessibleName(QStringLiteral("Mute"));
        mute->move(0, 80);
        bar = new QxProgress(&host);
        bar->setAccessibleName(QStringLiteral("Position"));
        bar->move(0, 160);
        host.resize(300, 200);
    }
    QAccessibleInterface* of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

    QWidget host;
    imgButtonX* stop;
    imgButtonX* mute;
    Slider* volume;
    QxProgress* bar;
};

TEST_F(AccessibilityTest, EachControlHasItsRoleAndName)
{
    struct Case { QWidget* control; QAccessible::Role role; const char* name; };
    for (const Case& c : {Case{stop, QAccessible::Button, "Stop"}, Case{mute, QAccessible::Button, "Mute"},
                          Case{volume, QAccessible::Slider, "Volume"}, Case{bar, QAccessible::ProgressBar, "Position"}}) {
        QAccessibleInterface* a = of(c.control);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->role(), c.role) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(c.name));
    }
    // The host's tree holds them.
    QAccessibleInterface* root = of(&host);
    std::vector<QString> names;
    for (int i = 0; i < root->childCount(); ++i) names.push_back(root->child(i)->text(QAccessible::Name));
    EXPECT_EQ(names, (std::vector<QString>{"Stop", "Volume", "Mute", "Position"}));
}

TEST_F(AccessibilityTest, PressingAButtonThroughItsInterfaceClicksIt)
{
    QSignalSpy clicks(stop, &imgButtonX::Click);
    QAccessibleActionInterface* actions = of(stop)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);

    // A disabled button offers no press and ignores one.
    stop->setEnabled(false);
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(of(stop)->state().disabled);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(AccessibilityTest, SpaceAndEnterPressAButtonOnce)
{
    QSignalSpy clicks(mute, &imgButtonX::Click);
    struct Case { int key; int clicks; };
    for (const Case& c : {Case{Qt::Key_Space, 1}, Case{Qt::Key_Return, 1}, Case{Qt::Key_Enter, 1}, Case{Qt::Key_A, 0},
                          Case{Qt::Key_Left, 0}}) {
        clicks.clear();
        key(mute, c.key);
        EXPECT_EQ(clicks.count(), c.clicks) << c.key;
    }
    // A held key repeats without pressing again.
    clicks.clear();
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(mute, &repeat);
    EXPECT_EQ(clicks.count(), 0);
    mute->setEnabled(false);
    key(mute, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(AccessibilityTest, TabReachesTheButtonsAndAMouseClickLeavesTheFocus)
{
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    volume->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), volume);
    // A click on a button presses it and leaves the keys with the slider.
    QSignalSpy clicks(stop, &imgButtonX::Click);
    press(stop, QPointF(10, 10));
    release(stop, QPointF(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), volume);
    // Tab goes on to the mute button, Shift+Tab back past the slider to stop.
    QTest::keyClick(volume, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), mute);
    QTest::keyClick(mute, Qt::Key_Backtab);
    QTest::keyClick(volume, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), stop);
    QTest::keyClick(stop, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(AccessibilityTest, TheSliderTellsAndTakesItsValueAsAKeyStep)
{
    QAccessibleValueInterface* value = of(volume)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 50);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);

    QSignalSpy changes(volume, &Slider::Change);
    QSignalSpy scrolls(volume, &Slider::Scroll);
    struct Case { QVariant set; int value; };
    for (const Case& c : {Case{30, 30}, Case{250, 100}, Case{-5, 0}, Case{QStringLiteral("loud"), 0}}) {
        value->setCurrentValue(c.set);
        EXPECT_EQ(volume->Value(), c.value) << c.set.toString().toStdString();
        EXPECT_EQ(of(volume)->text(QAccessible::Value), QString::number(c.value));
    }
    // Three steps raise Change and Scroll; no number is no step.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(scrolls.count(), 3);

    // The arrow keys step by one, and the interface tells the new value.
    key(volume, Qt::Key_Right);
    key(volume, Qt::Key_Right);
    key(volume, Qt::Key_Left);
    EXPECT_EQ(value->currentValue().toInt(), 1);
}

TEST_F(AccessibilityTest, TheProgressBarTellsItsPositionAndIgnoresSetting)
{
    bar->setMax(300);
    bar->setValue(120);
    QAccessibleValueInterface* value = of(bar)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 120);
    EXPECT_EQ(value->maximumValue().toInt(), 300);
    EXPECT_EQ(of(bar)->text(QAccessible::Value), QStringLiteral("120"));
    value->setCurrentValue(10);
    EXPECT_EQ(bar->Value(), 120);
    bar->setValue(0);
    EXPECT_EQ(value->currentValue().toInt(), 0);
}

// Focus in the web view hands its widgets (built without type information) to the
// controls' factory: it leaves them to Qt untouched, which the sanitizer build checks.
TEST_F(AccessibilityTest, AWidgetOfAnotherLibraryIsLeftToQt)
{
    QWidget* foreign = makeForeignWidget(&host, QStringLiteral("Page"));
    EXPECT_EQ(ControlAccessibility::factory(QStringLiteral("QWidget"), foreign), nullptr);
    QAccessibleInterface* a = of(foreign);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Client);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Page"));
}

} // namespace
