// SPDX-License-Identifier: GPL-3.0-or-later
#include <QEvent>
#include <QCoreApplication>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/unit/controls/Pictures.h"
#include "tests/unit/controls/HostForms.h"
#include "controls/PropertyBag.h"
#include "controls/QxProgress.h"

namespace {

// Every column of the progress picture has its own colour.
QRgb column(int x) { return qRgb(x, 255 - x, 100); }

QPixmap progressPicture(int w = 129, int h = 3)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, column(x));
    return QPixmap::fromImage(img);
}

// Columns of the inside of the bar that show the fill, counted from the left.
int filledColumns(const QImage& shot, QRect inner, QRgb background)
{
    int n = 0;
    while (n < inner.width() && shot.pixel(inner.x() + n, inner.y()) != background) ++n;
    return n;
}

// The main window's bar: restored from its saved form, then placed.
struct HostBar : ::testing::Test {
    HostBar()
    {
        bar.ReadProperties(hostBarForm(progressPicture()));
        bar.resize(804, 10);
        bar.show();
        bar.setWarningSink([this](QWidget*, const QString& title, const QString& text) {
            warnings << title + ": " + text;
        });
        bar.setTitle("Velmoria");
    }

    int fill() { return filledColumns(renderOf(bar), bar.innerRect(), qRgb(0, 0, 0)); }

    QxProgress bar;
    QStringList warnings;
};

} // namespace

TEST_F(HostBar, IsAFlatBlackStripAsHighAsItsPicture)
{
    EXPECT_EQ(bar.size(), QSize(804, 3));
    EXPECT_EQ(bar.innerRect(), QRect(0, 0, 804, 3));
    EXPECT_EQ(fill(), 0);
    EXPECT_EQ(renderOf(bar).pixel(400, 1), qRgb(0, 0, 0));
}

TEST_F(HostBar, FillWidthFollowsTheFloatingPointSteps)
{
    struct Case { int max, value, columns; };
    for (const Case c : {Case{100, 1, 8}, Case{100, 50, 401}, Case{100, 100, 803}, Case{3, 1, 267},
                         Case{100, 0, 0}, Case{3, 3, 803}}) {
        bar.setMin(0);
        bar.setMax(c.max);
        bar.setValue(c.value);
        EXPECT_EQ(fill(), c.columns) << c.max << " " << c.value;
    }
    // The fill repeats the picture's second column.
    EXPECT_EQ(renderOf(bar).pixel(100, 2), column(1));
}

TEST_F(HostBar, HostResizeLaysOutAgain)
{
    bar.setValue(50);
    QSignalSpy changes(&bar, &QxProgress::Change);
    bar.resize(500, 40);
    EXPECT_EQ(bar.size(), QSize(500, 3));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(fill(), 250);
}

TEST_F(HostBar, EveryAcceptedSetterDrawsAndRaisesChange)
{
    QSignalSpy changes(&bar, &QxProgress::Change);
    bar.setMin(0);
    bar.setMax(200);
    bar.setValue(5);
    bar.setBackColour(0);
    bar.setLeadMarker(true);
    bar.setHeadWidth(0);
    bar.setImageRepStep(1);
    bar.setAppearance(false);
    bar.setBackPicture(QPixmap());
    bar.setProgressPicture(bar.ProgressPicture());
    EXPECT_EQ(changes.count(), 10);
    bar.setErrorsOn(true);
    EXPECT_EQ(changes.count(), 10);
}

TEST_F(HostBar, RefusedRangeChangesNothingWithOrWithoutWarnings)
{
    bar.setValue(40);
    const QImage before = renderOf(bar);
    QSignalSpy changes(&bar, &QxProgress::Change);
    for (bool errorsOn : {false, true}) {
        bar.setErrorsOn(errorsOn);
        bar.setMax(0);
        bar.setMin(100);
        bar.setMin(150);
        EXPECT_EQ(bar.Min(), 0);
        EXPECT_EQ(bar.Max(), 100);
        EXPECT_EQ(bar.Value(), 40);
        EXPECT_EQ(renderOf(bar), before);
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(warnings, QStringList({"Velmoria: The Maximum Value Must Be More Then The Minimum Value.",
                                     "Velmoria: The Minimum Value Must Be Less Then The Maximum Value.",
                                     "Velmoria: The Minimum Value Must Be Less Then The Maximum Value."}));
}

TEST_F(HostBar, ValueOutOfRangeIsLimitedWithOneWarning)
{
    struct Case { bool errorsOn; int value; int stored; const char* warning; };
    for (const Case c : {Case{false, 130, 100, nullptr}, Case{false, -4, 0, nullptr},
                         Case{true, 130, 100, "Velmoria: Value Is Higher Then Maximum Boundry."},
                         Case{true, -4, 0, "Velmoria: Value Is Lower Then Minimum Boundry."}}) {
        warnings.clear();
        bar.setErrorsOn(c.errorsOn);
        QSignalSpy changes(&bar, &QxProgress::Change);
        bar.setValue(c.value);
        EXPECT_EQ(bar.Value(), c.stored);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(warnings, c.warning ? QStringList{c.warning} : QStringList{});
    }
}

TEST_F(HostBar, SettingMinAboveTheValueMovesTheValue)
{
    bar.setValue(10);
    bar.setMin(20);
    EXPECT_EQ(bar.Value(), 20);
    bar.setValue(90);
    bar.setMax(50);
    EXPECT_EQ(bar.Value(), 50);
    EXPECT_EQ(fill(), 803);
}

TEST_F(HostBar, BadHeadWidthAndStepWarnOnlyWithErrorsOn)
{
    bar.setErrorsOn(true);
    bar.setHeadWidth(-1);
    bar.setImageRepStep(0);
    bar.setImageRepStep(-3);
    EXPECT_EQ(bar.HeadWidth(), 0);
    EXPECT_EQ(bar.ImageRepStep(), 1);
    EXPECT_EQ(warnings, QStringList({"Velmoria: Header Width Minimum Value Must Be Higher Then -1.",
                                     "Velmoria: ImageRepStep Value Must Be Higher Then 0.",
                                     "Velmoria: ImageRepStep Value Must Be Higher Then 0."}));
    warnings.clear();
    bar.setErrorsOn(false);
    bar.setHeadWidth(-2.5f);
    EXPECT_EQ(bar.HeadWidth(), -2);
    bar.setValue(50);
    EXPECT_EQ(fill(), 401);   // a negative head draws nothing
    bar.setImageRepStep(-3);
    EXPECT_EQ(bar.ImageRepStep(), -3);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(HostBar, ZeroStepFreezesTheBar)
{
    bar.setValue(30);
    const QImage frozen = renderOf(bar);
    QSignalSpy changes(&bar, &QxProgress::Change);
    bar.setImageRepStep(0);
    bar.setValue(90);
    bar.setMax(1000);
    EXPECT_EQ(bar.Value(), 90);
    EXPECT_EQ(bar.Max(), 1000);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(renderOf(bar), frozen);
}

TEST_F(HostBar, StepOfFiveRepeatsFiveColumnsOfThePicture)
{
    bar.setImageRepStep(5);
    bar.setValue(100);
    const QImage shot = renderOf(bar);
    for (int x : {0, 4, 5, 7, 800})
        EXPECT_EQ(shot.pixel(x, 0), column(1 + x % 5)) << x;
}

TEST_F(HostBar, HeadFollowsTheFillWhenItHasAWidth)
{
    bar.setHeadWidth(10);
    bar.setValue(50);
    QImage shot = renderOf(bar);
    EXPECT_EQ(shot.pixel(400, 0), column(1));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shot.pixel(401 + i, 0), column(119 + i)) << i;
    EXPECT_EQ(shot.pixel(411, 0), qRgb(0, 0, 0));
    bar.setValue(0);
    shot = renderOf(bar);
    EXPECT_EQ(shot.pixel(0, 1), column(119));
    EXPECT_EQ(shot.pixel(10, 1), qRgb(0, 0, 0));
    bar.setLeadMarker(false);
    EXPECT_EQ(renderOf(bar).pixel(0, 1), qRgb(0, 0, 0));
}

TEST_F(HostBar, SunkenLookAddsABorderAndNarrowsTheFill)
{
    bar.setAppearance(true);
    EXPECT_EQ(bar.size(), QSize(804, 7));
    EXPECT_EQ(bar.innerRect(), QRect(2, 2, 800, 3));
    bar.setValue(100);
    const QImage shot = renderOf(bar);
    EXPECT_EQ(filledColumns(shot, bar.innerRect(), qRgb(0, 0, 0)), 800);
    EXPECT_NE(shot.pixel(0, 0), column(1));
    EXPECT_NE(shot.pixel(803, 6), column(1));
}

TEST_F(HostBar, BackPictureLiesBehindTheFill)
{
    bar.setBackColour(OleColors::fromRgb(0, 0, 255));
    bar.setBackPicture(solidPicture(600, 2, qRgb(9, 9, 9)));
    bar.setValue(10);
    const QImage shot = renderOf(bar);
    EXPECT_EQ(shot.pixel(50, 0), column(1));
    EXPECT_EQ(shot.pixel(300, 1), qRgb(9, 9, 9));
    EXPECT_EQ(shot.pixel(300, 2), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(700, 0), qRgb(0, 0, 255));
}

TEST_F(HostBar, SavesOnlyWhatDiffersFromTheDefaults)
{
    PropertyBag bag;
    bar.WriteProperties(bag);
    QStringList names;
    for (const auto& e : bag.entries()) names << e.name;
    EXPECT_EQ(names, QStringList({"progresspicture", "errorson", "leadmarker", "appearance"}));
    EXPECT_EQ(bag.value("errorson").toInt(), 0);
    EXPECT_EQ(bag.value("leadmarker").toInt(), -1);
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(HostBar, RepaintsOnlyWhenWhatItShowsChanged)
{
    PaintCounter counter;
    bar.installEventFilter(&counter);
    bar.setValue(40);
    QCoreApplication::processEvents();
    const int afterChange = counter.paints;
    EXPECT_GE(afterChange, 1);

    // The host's tick: the same Min, a refused Max, the same Value, over and over.
    QSignalSpy changes(&bar, &QxProgress::Change);
    for (int i = 0; i < 20; ++i) {
        bar.setMin(0);
        bar.setMax(0);
        bar.setValue(40);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, afterChange);
    EXPECT_EQ(changes.count(), 40);   // every accepted setter still raises Change

    bar.setValue(41);   // one more column of fill
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, afterChange);
    EXPECT_EQ(fill(), 329);
}

TEST(QxProgressSaved, EverySettingRoundTrips)
{
    QxProgress bar;
    bar.InitProperties();
    bar.resize(300, 5);
    bar.setProgressPicture(progressPicture(40, 6));
    bar.setBackPicture(solidPicture(5, 5, qRgb(1, 1, 1)));
    bar.setMax(80);
    bar.setMin(30);
    bar.setValue(30);   // equal to a Min that is not 0
    bar.setBackColour(0x80000005u);
    bar.setLeadMarker(true);
    bar.setHeadWidth(7);
    bar.setImageRepStep(3);
    bar.setAppearance(false);
    bar.setErrorsOn(false);
    PropertyBag bag;
    bar.WriteProperties(bag);
    QStringList names;
    for (const auto& e : bag.entries()) names << e.name;
    EXPECT_EQ(names, QStringList({"progresspicture", "min", "max", "value", "errorson", "backcolour",
                                  "leadmarker", "headwidth", "imagerepstep", "appearance", "backpicture"}));
    QxProgress back;
    back.ReadProperties(bag);
    EXPECT_EQ(back.Min(), 30);
    EXPECT_EQ(back.Max(), 80);
    EXPECT_EQ(back.Value(), 30);
    EXPECT_FALSE(back.ErrorsOn());
    EXPECT_EQ(back.BackColour(), 0x80000005u);
    EXPECT_TRUE(back.LeadMarker());
    EXPECT_EQ(back.HeadWidth(), 7);
    EXPECT_EQ(back.ImageRepStep(), 3);
    EXPECT_FALSE(back.Appearance());
    EXPECT_EQ(back.ProgressPicture().cacheKey(), bar.ProgressPicture().cacheKey());
    EXPECT_EQ(back.height(), 6);
}

TEST(QxProgressSaved, NewInstanceAndBareCreation)
{
    QxProgress bar;
    QSignalSpy changes(&bar, &QxProgress::Change);
    EXPECT_EQ(bar.height(), 0);
    EXPECT_EQ(bar.ImageRepStep(), 0);
    bar.InitProperties();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(bar.ErrorsOn());
    EXPECT_TRUE(bar.Appearance());
    EXPECT_EQ(bar.BackColour(), 0x00FFFFFFu);
    EXPECT_EQ(bar.Max(), 100);
    PropertyBag bag;
    bar.WriteProperties(bag);
    EXPECT_EQ(bag.size(), 1);
    EXPECT_EQ(bag.value("backcolour").toUInt(), 0x00FFFFFFu);
}

TEST(QxProgressSaved, FormWithAnEmptyRangeDrawsNoFill)
{
    PropertyBag bag;
    bag.set("progresspicture", QVariant::fromValue(progressPicture()));
    bag.set("min", 50);
    bag.set("max", 50);
    bag.set("value", 50);
    bag.set("appearance", 0);
    QxProgress bar;
    QSignalSpy changes(&bar, &QxProgress::Change);
    bar.ReadProperties(bag);
    bar.resize(200, 3);
    EXPECT_GE(changes.count(), 1);
    const QImage shot = renderOf(bar);
    EXPECT_EQ(filledColumns(shot, bar.innerRect(), qRgb(0, 0, 0)), 0);
}

TEST(QxProgressWarning, DefaultBoxIsModalWithTheExclamationIconAndTheTitle)
{
    QxProgress bar;
    bar.InitProperties();
    bar.setTitle("Velmoria");
    QString seenText, seenTitle;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        modal = box->isModal();
        box->accept();
    });
    bar.setMax(0);
    EXPECT_EQ(seenText, "The Maximum Value Must Be More Then The Minimum Value.");
    EXPECT_EQ(seenTitle, "Velmoria");
    EXPECT_EQ(seenIcon, QMessageBox::Warning);
    EXPECT_TRUE(modal);
    EXPECT_EQ(bar.Max(), 100);
}
