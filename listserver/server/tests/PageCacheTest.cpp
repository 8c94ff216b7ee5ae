// SPDX-License-Identifier: GPL-3.0-or-later
// The kept pages: made once while the catalogue stays the same, made anew after any change
// of it, by this server or by another program, and bounded in size. The fixture looks at
// the file for the others' changes at every load.
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/PageCache.h"
#include "listserver/server/SiteRoutes.h"

#include <QTemporaryDir>
#include <QUrlQuery>

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

Station station(const QString& name, const QString& address, const QString& country = QStringLiteral("Germany"))
{
    Station s;
    s.name = name;
    s.country = country;
    s.tags = QStringLiteral("jazz");
    s.streamUrl = address;
    s.source = QStringLiteral("playlist:test.m3u");
    return s;
}

class PageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.open(path()));
        ASSERT_TRUE(catalogue.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:18411"))));
        ASSERT_TRUE(catalogue.addStations({station(QStringLiteral("Rhine Jazz"), QStringLiteral("http://example.org/jazz"))}));
    }
    QString path() const { return dir.filePath(QStringLiteral("c.sqlite")); }
    QString page(const QString& p, const QString& query = {})
    {
        return QString::fromUtf8(cache.answer(p, QUrlQuery(query)).body);
    }

    QTemporaryDir dir;
    Catalogue catalogue;
    SiteRoutes routes{catalogue};
    PageCache cache{catalogue, routes, PageCache::kMaxBytes, 0};
};

TEST_F(PageCacheTest, AnUnchangedPageIsMadeOnceAndEachPageAndQueryIsItsOwn)
{
    const QString start = page(QStringLiteral("/streams/streamlist11.htm"));
    EXPECT_EQ(page(QStringLiteral("/streams/streamlist11.htm")), start);
    EXPECT_EQ(cache.made(), 1);
    EXPECT_TRUE(start.contains(QLatin1String("Germany - Rhine Jazz")));
    const QString found = page(QStringLiteral("/search"), QStringLiteral("q=rhine"));
    EXPECT_TRUE(found.contains(QLatin1String("Germany - Rhine Jazz")));
    EXPECT_FALSE(page(QStringLiteral("/search"), QStringLiteral("q=lounge")).contains(QLatin1String("Rhine Jazz")));
    EXPECT_EQ(page(QStringLiteral("/search"), QStringLiteral("q=rhine")), found);
    page(QStringLiteral("/country/Germany"));
    page(QStringLiteral("/country/Germany"));
    page(QStringLiteral("/tag/jazz"));
    page(QStringLiteral("/tag/jazz"));
    EXPECT_EQ(cache.made(), 5);
    // What is not found is asked again: it may come.
    EXPECT_EQ(cache.answer(QStringLiteral("/country/Atlantis"), {}).status, 404);
    EXPECT_EQ(cache.answer(QStringLiteral("/country/Atlantis"), {}).status, 404);
    EXPECT_EQ(cache.made(), 7);
}

TEST_F(PageCacheTest, EveryChangeOfTheCatalogueShowsOnTheNextLoad)
{
    Catalogue other;  // another program on the same file, as an import while serving is
    ASSERT_TRUE(other.open(path()));
    struct Row {
        const char* what;
        std::function<bool()> change;
        const char* page;
        const char* shows;
    };
    const std::vector<Row> rows = {
        {"a station added here", [&] { return catalogue.addStations({station("Oder Blues", "http://example.org/blues")}); },
         "/streams/streamlist11.htm", "Germany - Oder Blues"},
        {"a favourite", [&] { return catalogue.setFavourite(QStringLiteral("radio2.ogg"), true); },
         "/streams/streamlist11.htm", "<h2>Favourites</h2>"},
        {"a play", [&] { return catalogue.countPlay(QStringLiteral("radio1.mp3")); }, "/streams/streamlist11.htm",
         "<h2>Most played</h2>"},
        {"a station added by another program", [&] { return other.addStations({station("Elbe Swing", "http://example.org/swing")}); },
         "/country/Germany", "Germany - Elbe Swing"},
        {"a country added by another program",
         [&] { return other.addStations({station("Seine Musette", "http://example.org/musette", "France")}); },
         "/search?q=musette", "France - Seine Musette"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString p = QString::fromLatin1(row.page);
        const QString where = p.section(u'?', 0, 0), query = p.section(u'?', 1);
        EXPECT_FALSE(page(where, query).contains(QLatin1String(row.shows)));
        const int made = cache.made();
        ASSERT_TRUE(row.change());
        EXPECT_TRUE(page(where, query).contains(QLatin1String(row.shows)));
        EXPECT_EQ(cache.made(), made + 1);
    }
}

TEST_F(PageCacheTest, AnotherProgramsChangeWaitsForTheNextLookAtTheFileButOwnWritesDoNot)
{
    PageCache hourly(catalogue, routes, PageCache::kMaxBytes, 3600 * 1000);
    Catalogue other;
    ASSERT_TRUE(other.open(path()));
    const auto start = [&] { return QString::fromUtf8(hourly.answer(QStringLiteral("/streams/streamlist11.htm"), {}).body); };
    EXPECT_FALSE(start().contains(QLatin1String("Elbe Swing")));
    ASSERT_TRUE(other.addStations({station(QStringLiteral("Elbe Swing"), QStringLiteral("http://example.org/swing"))}));
    EXPECT_FALSE(start().contains(QLatin1String("Elbe Swing")));
    ASSERT_TRUE(catalogue.addStations({station(QStringLiteral("Oder Blues"), QStringLiteral("http://example.org/blues"))}));
    const QString page = start();
    EXPECT_TRUE(page.contains(QLatin1String("Oder Blues")));
    EXPECT_TRUE(page.contains(QLatin1String("Elbe Swing")));
}

TEST_F(PageCacheTest, StreamEntriesAndFavouriteLinksAreNeverKept)
{
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cache.answer(QStringLiteral("/streams/radio1.mp3"), {}).status, 302);
        EXPECT_EQ(cache.answer(QStringLiteral("/favourite/radio1.mp3"), {}).status, 303);
    }
    EXPECT_EQ(catalogue.bySlug(QStringLiteral("radio1.mp3"))->playCount, 2);
    EXPECT_EQ(cache.made(), 0);
}

TEST_F(PageCacheTest, KeepsNoMoreThanItsBound)
{
    const qsizetype one = cache.answer(QStringLiteral("/search"), QUrlQuery(QStringLiteral("q=a0"))).body.size();
    PageCache small(catalogue, routes, one * 3);
    for (int i = 0; i < 20; ++i) small.answer(QStringLiteral("/search"), QUrlQuery(QStringLiteral("q=a%1").arg(i)));
    EXPECT_LE(small.keptBytes(), one * 3);
    EXPECT_GT(small.keptBytes(), 0);
    // The most recent are kept, the first ones were let go.
    small.answer(QStringLiteral("/search"), QUrlQuery(QStringLiteral("q=a19")));
    EXPECT_EQ(small.made(), 20);
    small.answer(QStringLiteral("/search"), QUrlQuery(QStringLiteral("q=a0")));
    EXPECT_EQ(small.made(), 21);
}

} // namespace
