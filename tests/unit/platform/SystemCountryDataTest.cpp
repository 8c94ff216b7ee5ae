// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/SystemCountryData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Packages laid out in a folder of the test's own: a list, a flag folder, and a file
// beside them that no code may reach.
class SystemCountryDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("flags"));
        write(dir.filePath(QStringLiteral("list.json")), "{\"3166-1\": []}");
        write(dir.filePath(QStringLiteral("flags/br.png")), "brazil");
        write(dir.filePath(QStringLiteral("flags/big.png")), "x");
        write(dir.filePath(QStringLiteral("flags/xx.png")), QByteArray(300 << 10, 'x'));
        write(dir.filePath(QStringLiteral("secret.png")), "secret");
    }
    QTemporaryDir dir;
};

TEST_F(SystemCountryDataTest, ReadsTheListAndAFlagByItsCodeOnly)
{
    SystemCountryData data(dir.filePath(QStringLiteral("list.json")), dir.filePath(QStringLiteral("flags")));
    EXPECT_EQ(data.countryList().value_or(QByteArray()), QByteArray("{\"3166-1\": []}"));
    EXPECT_EQ(data.flagPicture(QStringLiteral("br")).value_or(QByteArray()), QByteArray("brazil"));
    for (const char* code : {"BR", "b", "big", "../secret", "..", "", "b/", "xx", "fr"})
        EXPECT_FALSE(data.flagPicture(QString::fromLatin1(code)).has_value()) << code;   // not a code, too big, missing
}

TEST_F(SystemCountryDataTest, MissingPackagesGiveNothing)
{
    SystemCountryData data(dir.filePath(QStringLiteral("none.json")), dir.filePath(QStringLiteral("none")));
    EXPECT_FALSE(data.countryList().has_value());
    EXPECT_FALSE(data.flagPicture(QStringLiteral("br")).has_value());
}

}
