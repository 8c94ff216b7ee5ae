// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/browser/Indicators.h"

#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A flag store whose pictures differ by their width, so the shown flag names its row.
class IndicatorsTest : public ::testing::Test {
protected:
    IndicatorsTest()
    {
        for (int i = 0; i < Indicators::kFlagCount; ++i) {
            store[static_cast<std::size_t>(i)] = new QLabel(&host);
            if (i != 10) store[static_cast<std::size_t>(i)]->setPixmap(QPixmap(10 + i, 5));
        }
        flag = new QLabel(&host);
    }
    int shownFlag() const { return flag->pixmap().isNull() ? -1 : flag->pixmap().width() - 10; }

    QWidget host;
    std::array<QLabel*, Indicators::kFlagCount> store{};
    QLabel* flag = nullptr;
    Indicators indicators{flag, store};
};

struct LinkCase {
    const char* text;
    const char* country;
    const char* channel;
    int flag;   // -1: none
};

class IndicatorCases : public IndicatorsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(IndicatorCases, SplitsTheLinkTextAndShowsTheFlag)
{
    const LinkCase& c = GetParam();
    flag->setPixmap(QPixmap(99, 5));   // a stale flag must never survive
    EXPECT_EQ(indicators.GetCountry(QString::fromUtf8(c.text)), QString::fromUtf8(c.country));
    EXPECT_EQ(Indicators::GetChannel(QString::fromUtf8(c.text)), QString::fromUtf8(c.channel));
    EXPECT_EQ(shownFlag(), c.flag);
}

INSTANTIATE_TEST_SUITE_P(Texts, IndicatorCases, ::testing::Values(
    LinkCase{"Serbia - Radio Beograd", "Serbia", "Radio Beograd", 3},
    LinkCase{"Germany - Welle", "Germany", "Welle", 0},
    LinkCase{"Spain - Uno", "Spain", "Uno", 13},
    LinkCase{"germany - Welle", "germany", "Welle", -1},          // another case: no flag
    LinkCase{"Atlantis - Deep", "Atlantis", "Deep", -1},          // not in the table
    LinkCase{"Velmoria - House", "Velmoria", "House", -1},        // its row has no picture
    LinkCase{"NoDash", "", "oDash", -1},                          // no dash: channel loses its first letter
    LinkCase{"Bosnia-Herzegovina - One", "Bosni", "erzegovina - One", -1},  // the first dash decides
    LinkCase{"-", "", "", -1},
    LinkCase{"- x", "", "x", -1},
    LinkCase{"a-", "", "", -1},
    LinkCase{"", "", "", -1},
    LinkCase{"UK - <b>Bold</b> \"q\"", "UK", "<b>Bold</b> \"q\"", 4}));

TEST_F(IndicatorsTest, ShowFlagClearsForEveryMiss)
{
    indicators.ShowFlag(QStringLiteral("Japan"));
    EXPECT_EQ(shownFlag(), 9);
    indicators.ShowFlag(QStringLiteral("JAPAN"));
    EXPECT_EQ(shownFlag(), -1);
    indicators.ShowFlag(QString());
    EXPECT_EQ(shownFlag(), -1);
}

}
