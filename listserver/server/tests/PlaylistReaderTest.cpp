// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/PlaylistReader.h"
#include "listserver/server/StationText.h"

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* label;
    QByteArray text;
    QStringList names;      // names of the entries taken, in order
    QStringList addresses;  // their addresses
    int refused;            // entries left out
    const char* error;      // part of the error, or nullptr when the file is taken
};

const QByteArray kHostileName = R"("><a href="command:restartapp">x</a>)";

QByteArray manyLines(int n)
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < n; ++i) out += "http://example.org/" + QByteArray::number(i) + "\n";
    return out;
}

std::vector<Case> cases()
{
    return {
        {"m3u with extinf", "#EXTM3U\n#EXTINF:-1,Rhine Jazz\nhttp://example.org/jazz.mp3\n#EXTINF:-1,Second\nhttps://example.org/b\n",
         {"Rhine Jazz", "Second"}, {"http://example.org/jazz.mp3", "https://example.org/b"}, 0, nullptr},
        {"m3u8 with CR LF, no header", "http://example.org/a\r\nhttp://example.org/b\r\n",
         {"example.org", "example.org"}, {"http://example.org/a", "http://example.org/b"}, 0, nullptr},
        {"pls", "[playlist]\nFile1=http://example.org/one\nTitle1=One\nFile2=https://example.org/two\nTitle2=Two\nNumberOfEntries=2\nVersion=2\n",
         {"One", "Two"}, {"http://example.org/one", "https://example.org/two"}, 0, nullptr},
        {"xspf", R"(<?xml version="1.0"?><playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>
<track><location>http://example.org/x.ogg</location><title>Ogg One</title></track>
<track><title>No Address</title></track></trackList></playlist>)",
         {"Ogg One"}, {"http://example.org/x.ogg"}, 1, nullptr},
        {"hostile names stay text", "#EXTM3U\n#EXTINF:-1," + kHostileName + "\nhttp://example.org/1\n#EXTINF:-1,<script>alert(1)</script>\nhttp://example.org/2\n",
         {QString::fromUtf8(kHostileName), "<script>alert(1)</script>"}, {"http://example.org/1", "http://example.org/2"}, 0, nullptr},
        {"hostile addresses in m3u", "#EXTM3U\njavascript:alert(1)\nfile:///etc/passwd\ncommand:restartapp\nstream:radio1.mp3\n"
                                     "http://example.org/a\rLocation: http://evil.example/\nftp://example.org/x\nhttp://ok.example/\n",
         {"ok.example"}, {"http://ok.example/"}, 6, nullptr},
        {"hostile addresses in pls", "[playlist]\nFile1=javascript:alert(1)\nFile2=http://example.org/\rSet-Cookie: a=b\nFile3=file:///etc/passwd\n",
         {}, {}, 3, nullptr},
        {"hostile addresses in xspf", R"(<playlist xmlns="http://xspf.org/ns/0/"><trackList>
<track><location>http://example.org/&#13;&#10;Set-Cookie: a=b</location><title>Split</title></track>
<track><location>command:restartapp</location><title>Cmd</title></track></trackList></playlist>)",
         {}, {}, 2, nullptr},
        {"control characters out of names", "#EXTINF:-1,Two\tLines\x01 Here\nhttp://example.org/\n",
         {"Two Lines Here"}, {"http://example.org/"}, 0, nullptr},
        {"100,000 lines", manyLines(100000), {}, {}, 0, "more than 50000 lines"},
        {"malformed xspf", "<playlist><trackList><track><location>http://example.org/</location>", {}, {}, 0, "not a well-formed XSPF"},
        {"binary", QByteArray("GIF89a\0\0\x01", 9), {}, {}, 0, "binary"},
        {"no station", "#EXTM3U\n# nothing here\n", {}, {}, 0, "no station"},
        {"not a playlist", "hello world\n", {}, {}, 0, "not a playlist"},
    };
}

TEST(PlaylistReader, ReadsEachFormatAndRefusesWhatMayNotBeListed)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        const PlaylistReader::Result r = PlaylistReader::read(c.text);
        if (c.error) {
            EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
            EXPECT_TRUE(r.entries.isEmpty());
            continue;
        }
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        QStringList names, addresses;
        for (const auto& e : r.entries) {
            names << e.name;
            addresses << e.address;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_EQ(r.refused.size(), c.refused) << r.refused.join(u'|').toStdString();
    }
}

TEST(PlaylistReader, M3uAttributesGiveCountryAndTags)
{
    const auto r = PlaylistReader::read("#EXTM3U\n#EXTINF:-1 tvg-country=\"DE\" group-title=\"Jazz, Blues\",Rhine, Jazz\nhttp://example.org/\n");
    ASSERT_EQ(r.entries.size(), 1);
    EXPECT_EQ(r.entries[0].name, QStringLiteral("Rhine, Jazz"));
    EXPECT_EQ(r.entries[0].country, QStringLiteral("DE"));
    EXPECT_EQ(r.entries[0].tags, QStringLiteral("jazz,blues"));
}

TEST(StationText, CountryNamesCarryNoDashAndUseTheFlagTableNames)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"DE", "Germany"}, {"United Kingdom", "UK"}, {"gb", "UK"}, {"United States", "USA"},
        {"Czechia", "Czech"}, {"czech republic", "Czech"}, {"Guinea-Bissau", "Guinea Bissau"},
        {"Timor\u2013Leste", "Timor Leste"}, {"", "World"}, {" - ", "World"}, {"Brazil", "Brazil"},
    };
    for (const auto& [in, out] : rows) {
        EXPECT_EQ(StationText::countryName(in), out) << in.toStdString();
        EXPECT_FALSE(StationText::countryName(in).contains(u'-'));
    }
}

TEST(StationText, StreamNamesAreSafeInAPath)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"Rhine Jazz", "rhine-jazz"}, {"Caf\u00e9 Radio!", "cafe-radio"}, {"../../etc", "etc"},
        {"radio1.mp3", "radio1-mp3"}, {"\u0420\u0430\u0434\u0438\u043e", "station"}, {"", "station"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(StationText::slugOf(in), out) << in.toStdString();
}

} // namespace

// Codes and the other names of a country become the one name the player shows a flag for.
TEST(StationText, CountriesByCodeOrAnyNameGetTheirLinkName)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"BR", "Brazil"}, {"bra", "Brazil"}, {"brazil", "Brazil"}, {"Federative Republic of Brazil", "Brazil"},
        {"Korea, Republic of", "South Korea"}, {"KR", "South Korea"}, {"VN", "Vietnam"},
        {"The Russian Federation", "Russia"}, {"DEU", "Germany"},
        {"The United Kingdom Of Great Britain And Northern Ireland", "UK"},
        {"GW", "Guinea Bissau"}, {"Republic of Guinea-Bissau", "Guinea Bissau"}, {"tl", "Timor Leste"},
        {"Atlantis", "Atlantis"}, {"XX", "XX"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(StationText::countryName(in), out) << in.toStdString();
}
