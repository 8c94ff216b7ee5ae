// SPDX-License-Identifier: GPL-3.0-or-later
// The list server's country names against the player's flags, over the installed
// iso-codes and flag set: every country the server names shows its own flag.
#include "listserver/server/StationText.h"
#include "platform/linux/core/SystemCountryData.h"
#include "player/browser/CountryFlags.h"
#include "player/browser/Indicators.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(CountryNamesAgree, EveryCountryTheListServerNamesShowsItsFlagInThePlayer)
{
    SystemCountryData data;
    const std::optional<QByteArray> list = data.countryList();
    ASSERT_TRUE(list.has_value()) << "iso-codes is not installed";
    const QJsonArray countries = QJsonDocument::fromJson(*list).object().value(QStringLiteral("3166-1")).toArray();
    ASSERT_GT(countries.size(), 200);
    CountryFlags flags(data);
    int table = 0;
    for (const QJsonValue& value : countries) {
        const QJsonObject e = value.toObject();
        const QString code = e.value(QStringLiteral("alpha_2")).toString();
        for (const char* field : {"alpha_2", "alpha_3", "name", "common_name"}) {
            const QString given = e.value(QLatin1String(field)).toString();
            if (given.isEmpty()) continue;
            const QString written = StationText::countryName(given);
            EXPECT_FALSE(written.contains(u'-')) << written.toStdString();
            bool inTable = false;
            for (const char* name : Indicators::kCountries) inTable = inTable || written == QLatin1String(name);
            if (inTable) {
                ++table;
                EXPECT_TRUE(flags.codeOf(written).isEmpty()) << written.toStdString();
                continue;
            }
            EXPECT_EQ(flags.codeOf(written), code.toLower()) << given.toStdString() << " -> " << written.toStdString();
            EXPECT_FALSE(flags.flagFor(written).isNull()) << written.toStdString();
        }
    }
    EXPECT_GE(table, 13 * 3);   // the table's countries by code, three-letter code and name at least
}

}
