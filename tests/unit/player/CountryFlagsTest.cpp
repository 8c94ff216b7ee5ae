// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/doubles/FakeCountryData.h"
#include "player/browser/CountryFlags.h"
#include "player/browser/FlagPicture.h"
#include "player/browser/Indicators.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QByteArray png(QColor colour)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A country list in the shape of iso-codes, with the names that matter here.
const char* kList = R"({"3166-1": [
  {"alpha_2": "BR", "alpha_3": "BRA", "name": "Brazil", "numeric": "076"},
  {"alpha_2": "KR", "name": "Korea, Republic of", "common_name": "South Korea"},
  {"alpha_2": "GW", "name": "Guinea-Bissau", "official_name": "Republic of Guinea-Bissau"},
  {"alpha_2": "TL", "name": "Timor-Leste"},
  {"alpha_2": "DE", "name": "Germany"},
  {"alpha_2": "GB", "name": "United Kingdom"},
  {"alpha_2": "../../etc", "name": "Nowhere"},
  {"alpha_2": "NP", "name": "Nepal"}
]})";

const QHash<QString, QColor> kColours{{"br", QColor(0, 150, 60)},  {"kr", QColor(200, 20, 50)},
                                      {"gw", QColor(250, 200, 0)}, {"tl", QColor(20, 20, 200)},
                                      {"de", QColor(10, 10, 10)},  {"gb", QColor(1, 33, 105)}};

// The window's flag store as in the indicators' own test: the width of a picture names its row.
class CountryFlagsTest : public ::testing::Test {
protected:
    CountryFlagsTest()
    {
        data.list = QByteArray(kList);
        for (auto it = kColours.cbegin(); it != kColours.cend(); ++it) data.flags.insert(it.key(), png(it.value()));
        for (int i = 0; i < Indicators::kFlagCount; ++i) {
            store[static_cast<std::size_t>(i)] = new QLabel(&host);
            if (i != 10) store[static_cast<std::size_t>(i)]->setPixmap(QPixmap(10 + i, 5));
        }
        flag = new QLabel(&host);
    }
    int tableFlag() const
    {
        const int width = flag->pixmap().width() - 10;
        return !flag->pixmap().isNull() && width >= 0 && width < Indicators::kFlagCount ? width : -1;
    }
    bool shows(const QString& code) const
    {
        QImage solid(32, 24, QImage::Format_RGB32);
        solid.fill(kColours.value(code));
        return !flag->pixmap().isNull() && flag->pixmap().toImage() == FlagPicture::framed(solid).toImage();
    }

    FakeCountryData data;
    CountryFlags countries{data};
    QWidget host;
    std::array<QLabel*, Indicators::kFlagCount> store{};
    QLabel* flag = nullptr;
    Indicators indicators{flag, store, &countries};
};

struct FlagCase {
    const char* country;
    int table;          // row of the flag table shown, -1: none of them
    const char* code;   // packaged flag shown, nullptr: none
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << '"' << c.country << '"'; }

class FlagCases : public CountryFlagsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagCases, ShowsTheTablesFlagOrThePackagedOneOrNone)
{
    const FlagCase& c = GetParam();
    flag->setPixmap(QPixmap(99, 5));   // a stale flag must never survive
    indicators.ShowFlag(QString::fromUtf8(c.country));
    EXPECT_EQ(tableFlag(), c.table);
    if (c.code) {
        EXPECT_TRUE(shows(QString::fromLatin1(c.code)));
    } else if (c.table < 0) {
        EXPECT_TRUE(flag->pixmap().isNull());
    }
    static const QRegularExpression code(QStringLiteral("^[a-z]{2}$"));
    for (const QString& asked : data.flagsAsked) {
        EXPECT_TRUE(code.match(asked).hasMatch()) << asked.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FlagCases, ::testing::Values(
    FlagCase{"Germany", 0, nullptr}, FlagCase{"Hungary", 1, nullptr}, FlagCase{"Russia", 2, nullptr},
    FlagCase{"Serbia", 3, nullptr}, FlagCase{"UK", 4, nullptr}, FlagCase{"USA", 5, nullptr},
    FlagCase{"France", 6, nullptr}, FlagCase{"Greece", 7, nullptr}, FlagCase{"Italy", 8, nullptr},
    FlagCase{"Japan", 9, nullptr}, FlagCase{"Velmoria", -1, nullptr}, FlagCase{"Canada", 11, nullptr},
    FlagCase{"Czech", 12, nullptr}, FlagCase{"Spain", 13, nullptr},
    FlagCase{"Brazil", -1, "br"},
    FlagCase{"South Korea", -1, "kr"},                 // the common name
    FlagCase{"Korea, Republic of", -1, "kr"},          // the list's own name
    FlagCase{"Guinea Bissau", -1, "gw"},               // a dash is written as a blank
    FlagCase{"Timor Leste", -1, "tl"},
    FlagCase{"United Kingdom", -1, nullptr},           // a table country shows only by its table name
    FlagCase{"germany", -1, nullptr},                  // names compare exactly
    FlagCase{"brazil", -1, nullptr},
    FlagCase{"BR", -1, nullptr},                       // a code is no name
    FlagCase{"Nepal", -1, nullptr},                    // in the list, but no picture installed
    FlagCase{"Nowhere", -1, nullptr},                  // its code is no code
    FlagCase{"Atlantis", -1, nullptr},
    FlagCase{"World", -1, nullptr},
    FlagCase{"../../etc/passwd", -1, nullptr},
    FlagCase{"", -1, nullptr}));

TEST_F(CountryFlagsTest, TheLinkTextOfAStationFromBrazilShowsBrazilsFlag)
{
    const QString text = QStringLiteral("Brazil - Some Radio");
    EXPECT_EQ(indicators.GetCountry(text), QStringLiteral("Brazil"));
    EXPECT_EQ(Indicators::GetChannel(text), QStringLiteral("Some Radio"));
    EXPECT_TRUE(shows(QStringLiteral("br")));
    indicators.GetCountry(QStringLiteral("Atlantis - Deep"));
    EXPECT_TRUE(flag->pixmap().isNull());
}

TEST_F(CountryFlagsTest, TheListIsReadOnceAndOnlyForANameOutsideTheTable)
{
    indicators.ShowFlag(QStringLiteral("Japan"));
    indicators.ShowFlag(QStringLiteral("Velmoria"));
    EXPECT_EQ(data.listReads, 0);
    for (const char* name : {"Brazil", "Atlantis", "Brazil", "South Korea", "Nepal", "Nepal"})
        indicators.ShowFlag(QString::fromUtf8(name));
    EXPECT_EQ(data.listReads, 1);
    EXPECT_EQ(data.flagsAsked, QStringList({"br", "kr", "np"}));   // each picture read once, a missing one too
}

TEST_F(CountryFlagsTest, NoCountryListMeansNoFlagsAndNoSecondTry)
{
    data.list.reset();
    for (int i = 0; i < 3; ++i) indicators.ShowFlag(QStringLiteral("Brazil"));
    EXPECT_TRUE(flag->pixmap().isNull());
    EXPECT_EQ(data.listReads, 1);
    EXPECT_TRUE(data.flagsAsked.isEmpty());
    indicators.ShowFlag(QStringLiteral("Serbia"));
    EXPECT_EQ(tableFlag(), 3);
}

TEST_F(CountryFlagsTest, UnreadableDataShowsNoFlag)
{
    for (const QByteArray& list : {QByteArray("{\"3166-1\": [{\"alpha_2\": \"BR\", \"name\": "),
                                   QByteArray("[\"Brazil\"]"), QByteArray()}) {
        FakeCountryData broken;
        broken.list = list;
        broken.flags.insert(QStringLiteral("br"), png(Qt::green));
        EXPECT_TRUE(CountryFlags(broken).flagFor(QStringLiteral("Brazil")).isNull()) << list.toStdString();
    }
    data.flags.insert(QStringLiteral("br"), QByteArray("not a picture"));
    indicators.ShowFlag(QStringLiteral("Brazil"));
    EXPECT_TRUE(flag->pixmap().isNull());
}

TEST_F(CountryFlagsTest, APackagedFlagIsFramedAsTheTablesPictures)
{
    const QPixmap brazil = countries.flagFor(QStringLiteral("Brazil"));
    ASSERT_EQ(brazil.size(), QSize(24, 24));
    const QImage image = brazil.toImage();
    EXPECT_EQ(qAlpha(image.pixel(12, 1)), 0);    // above the band: clear
    EXPECT_EQ(qAlpha(image.pixel(12, 23)), 0);   // below it
    const QColor middle = image.pixelColor(12, 12);
    EXPECT_NEAR(middle.green(), 150, 30);
    EXPECT_LT(middle.red(), 60);
}

}
