// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/Importer.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int userVersion(const QString& path)
{
    int v = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) v = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return v;
}

const QByteArray kTwo = "#EXTM3U\n#EXTINF:-1 tvg-country=\"DE\" group-title=\"jazz\",Rhine Jazz\nhttp://example.org/jazz\n"
                        "#EXTINF:-1 tvg-country=\"United Kingdom\",Thames News\nhttp://example.org/news\n";

class CatalogueTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString db() const { return dir.filePath(QStringLiteral("catalogue.sqlite")); }
    QString file(const QString& name, const QByteArray& data) const
    {
        const QString path = dir.filePath(name);
        writeFile(path, data);
        return path;
    }
};

TEST_F(CatalogueTest, ANewFileGetsTheCurrentSchema)
{
    {
        Catalogue c;
        ASSERT_TRUE(c.open(db())) << c.error().toStdString();
        EXPECT_TRUE(c.notice().isEmpty());
        EXPECT_EQ(c.stationCount(), 0);
    }
    EXPECT_EQ(userVersion(db()), Catalogue::kSchemaVersion);
}

TEST_F(CatalogueTest, ADamagedFileIsSetAsideAndANewOneMade)
{
    // A catalogue with stations whose header is then overwritten, and a file that never was one.
    QByteArray trashed;
    {
        Catalogue c;
        ASSERT_TRUE(c.open(dir.filePath(QStringLiteral("good.sqlite"))));
        Importer(c).importFiles({file(QStringLiteral("two.m3u"), kTwo)});
        ASSERT_EQ(c.stationCount(), 2);
    }
    trashed = readFile(dir.filePath(QStringLiteral("good.sqlite")));
    ASSERT_GT(trashed.size(), 100);
    trashed.replace(0, 100, QByteArray(100, 'x'));
    const std::vector<std::pair<const char*, QByteArray>> rows = {
        {"header overwritten", trashed},
        {"not a database", QByteArray("this is not a database\n").repeated(300)},
    };
    for (const auto& [label, bytes] : rows) {
        SCOPED_TRACE(label);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeFile(db(), bytes);
        Catalogue c;
        ASSERT_TRUE(c.open(db())) << c.error().toStdString();
        EXPECT_TRUE(c.notice().contains(QLatin1String("damaged"))) << c.notice().toStdString();
        EXPECT_EQ(c.stationCount(), 0);
        ASSERT_TRUE(c.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:1"))));
        EXPECT_EQ(c.stationCount(), 3);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("catalogue.sqlite.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(dir.filePath(aside.first())), bytes);
    }
}

TEST_F(CatalogueTest, AFileOfTheFirstSchemaIsBroughtToTheCurrentOneAndKeepsItsStations)
{
    const auto indexes = [this]() {
        QStringList names;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("indexes"));
            probe.setDatabaseName(db());
            if (probe.open()) {
                QSqlQuery q(probe);
                q.exec(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"
                                      " AND name NOT LIKE 'stations_fts_%' ORDER BY 1"));
                while (q.next()) names << q.value(0).toString();
            }
            probe.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("indexes"));
        return names;
    };
    {
        Catalogue c;
        ASSERT_TRUE(c.open(db()));
        ASSERT_TRUE(Importer(c).importFiles({file(QStringLiteral("two.m3u"), kTwo),
                                             file(QStringLiteral("more.m3u"), "#EXTINF:-1 group-title=\"jazz\",Main Jazz\nhttp://example.org/main\n")}));
    }
    const QStringList current = indexes();
    // Back to the first schema: the file as the first version left it.
    const QStringList first = {"index stations_country", "table stations", "table stations_fts", "trigger stations_ad",
                               "trigger stations_ai", "trigger stations_au"};
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("back"));
        probe.setDatabaseName(db());
        ASSERT_TRUE(probe.open());
        for (const QString& object : current)
            if (!first.contains(object)) QSqlQuery(probe).exec(QStringLiteral("DROP ") + object);
        // The columns later versions added to the table.
        for (const char* column : {"directory_uuid", "directory_change"})
            QSqlQuery(probe).exec(QStringLiteral("ALTER TABLE stations DROP COLUMN ") + QLatin1String(column));
        QSqlQuery(probe).exec(QStringLiteral("PRAGMA user_version = 1"));
        probe.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("back"));
    ASSERT_EQ(indexes(), first);
    EXPECT_TRUE(current.contains(QStringLiteral("index stations_listing")));
    {
        Catalogue c;
        ASSERT_TRUE(c.open(db())) << c.error().toStdString();
        EXPECT_EQ(c.stationCount(), 3);
        EXPECT_EQ(c.inCountry(QStringLiteral("Germany"), 0, 10).size(), 1);
        // Two stations with the same tag list count twice.
        EXPECT_EQ(c.tags(10), (QList<QPair<QString, int>>{{QStringLiteral("jazz"), 2}}));
    }
    EXPECT_EQ(userVersion(db()), Catalogue::kSchemaVersion);
    EXPECT_EQ(indexes(), current);
}

TEST_F(CatalogueTest, CountriesAndTagsFollowEveryChangeOfTheStations)
{
    using Counts = QList<QPair<QString, int>>;
    Catalogue c, other;  // the other as another program on the same file
    ASSERT_TRUE(c.open(db()));
    ASSERT_TRUE(other.open(db()));
    ASSERT_TRUE(Importer(c).importFiles({file(QStringLiteral("two.m3u"), kTwo)}));
    const QString rhine = c.search(QStringLiteral("rhine"), 0, 1).value(0).slug;
    struct Row {
        const char* what;
        std::function<bool()> change;
        Counts countries;
        Counts tags;
    };
    const std::vector<Row> rows = {
        {"as imported", [] { return true; }, {{"Germany", 1}, {"UK", 1}}, {{"jazz", 1}}},
        {"a play and a favourite change no count",
         [&] { return c.countPlay(rhine) && c.setFavourite(rhine, true); }, {{"Germany", 1}, {"UK", 1}}, {{"jazz", 1}}},
        {"a station added by another program",
         [&] { return Importer(other).importFiles({file(QStringLiteral("fr.m3u"), "#EXTINF:-1 tvg-country=\"FR\" group-title=\"jazz,swing\",Seine\nhttp://example.org/seine\n")}); },
         {{"France", 1}, {"Germany", 1}, {"UK", 1}}, {{"jazz", 2}, {"swing", 1}}},
        {"tags changed by importing the same address again",
         [&] { return Importer(c).importFiles({file(QStringLiteral("re.m3u"), "#EXTINF:-1 tvg-country=\"DE\" group-title=\"blues\",Rhine Jazz\nhttp://example.org/jazz\n")}); },
         {{"France", 1}, {"Germany", 1}, {"UK", 1}}, {{"blues", 1}, {"jazz", 1}, {"swing", 1}}},
        {"a country changed by another program",
         [&] { return Importer(other).importFiles({file(QStringLiteral("uk.m3u"), "#EXTINF:-1 tvg-country=\"FR\",Thames News\nhttp://example.org/news\n")}); },
         {{"France", 2}, {"Germany", 1}}, {{"blues", 1}, {"jazz", 1}, {"swing", 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        c.countries();
        c.tags(10);
        ASSERT_TRUE(row.change());
        EXPECT_EQ(c.countries(), row.countries);
        EXPECT_EQ(c.tags(10), row.tags);
    }
    EXPECT_EQ(c.tags(2), (Counts{{"blues", 1}, {"jazz", 1}}));
}

TEST_F(CatalogueTest, AFileOfANewerSchemaIsLeftAlone)
{
    {
        Catalogue c;
        ASSERT_TRUE(c.open(db()));
    }
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bump"));
        probe.setDatabaseName(db());
        ASSERT_TRUE(probe.open());
        QSqlQuery(probe).exec(QStringLiteral("PRAGMA user_version = 99"));
        probe.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bump"));
    Catalogue c;
    EXPECT_FALSE(c.open(db()));
    EXPECT_TRUE(c.error().contains(QLatin1String("newer")));
    EXPECT_EQ(userVersion(db()), 99);
}

TEST_F(CatalogueTest, AnImportThatFailsLosesNothing)
{
    Catalogue c;
    ASSERT_TRUE(c.open(db()));
    Importer importer(c);
    ASSERT_TRUE(importer.importFiles({file(QStringLiteral("two.m3u"), kTwo)}));
    ASSERT_EQ(c.stationCount(), 2);
    QByteArray huge = "#EXTM3U\n";
    for (int i = 0; i < 100000; ++i) huge += "http://example.org/s" + QByteArray::number(i) + "\n";
    const QString more = file(QStringLiteral("more.pls"), "[playlist]\nFile1=http://example.org/more\nTitle1=More\n");
    const std::vector<std::pair<const char*, QString>> rows = {
        {"100,000 lines", file(QStringLiteral("huge.m3u"), huge)},
        {"malformed", file(QStringLiteral("bad.xspf"), "<playlist><trackList><track>")},
        {"missing", dir.filePath(QStringLiteral("absent.m3u"))},
    };
    for (const auto& [label, bad] : rows) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(importer.importFiles({more, bad}));
        EXPECT_TRUE(importer.messages().join(u'\n').contains(QLatin1String("nothing was imported")));
        EXPECT_EQ(c.stationCount(), 2);
        EXPECT_FALSE(c.search(QStringLiteral("More"), 0, 10).size());
        EXPECT_EQ(c.search(QStringLiteral("Rhine"), 0, 10).size(), 1);
    }
}

TEST_F(CatalogueTest, ImportKeepsOneStationPerAddressAndNamesEachForAPath)
{
    Catalogue c;
    ASSERT_TRUE(c.open(db()));
    Importer importer(c);
    const QString path = file(QStringLiteral("same.m3u"),
                              "#EXTINF:-1,Same Name\nhttp://example.org/a\n#EXTINF:-1,Same Name\nhttp://example.org/b\n");
    ASSERT_TRUE(importer.importFiles({path}));
    ASSERT_TRUE(importer.importFiles({path}));
    EXPECT_EQ(c.stationCount(), 2);
    const auto rows = c.search(QStringLiteral("same"), 0, 10);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0].slug, rows[1].slug);
    for (const Station& s : rows) EXPECT_TRUE(s.slug.startsWith(QLatin1String("same-name"))) << s.slug.toStdString();
}

TEST_F(CatalogueTest, SearchFindsByNameCountryAndTagAndTakesAnyText)
{
    Catalogue c;
    ASSERT_TRUE(c.open(db()));
    ASSERT_TRUE(Importer(c).importFiles({file(QStringLiteral("two.m3u"), kTwo)}));
    const std::vector<std::pair<QString, QStringList>> rows = {
        {"rhi", {"Rhine Jazz"}}, {"germany", {"Rhine Jazz"}}, {"JAZZ", {"Rhine Jazz"}},
        {"uk news", {"Thames News"}}, {"nothing", {}},
        {"\" OR name:*", {}}, {"NEAR(a b)", {}}, {"-", {}}, {"", {}},
    };
    for (const auto& [words, names] : rows) {
        QStringList found;
        for (const Station& s : c.search(words, 0, 10)) found << s.name;
        EXPECT_EQ(found, names) << words.toStdString();
    }
    EXPECT_EQ(c.inCountry(QStringLiteral("UK"), 0, 10).size(), 1);
    EXPECT_EQ(c.withTag(QStringLiteral("jazz"), 0, 10).size(), 1);
}

TEST_F(CatalogueTest, PlaysAreCountedAndBuiltInStationsKeepTheirCounts)
{
    Catalogue c;
    ASSERT_TRUE(c.open(db()));
    ASSERT_TRUE(c.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:1"))));
    EXPECT_TRUE(c.countPlay(QStringLiteral("radio2.ogg")));
    EXPECT_TRUE(c.countPlay(QStringLiteral("radio2.ogg")));
    EXPECT_FALSE(c.countPlay(QStringLiteral("absent")));
    ASSERT_TRUE(c.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:2"))));
    const auto s = c.bySlug(QStringLiteral("radio2.ogg"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->playCount, 2);
    EXPECT_EQ(s->streamUrl, QStringLiteral("http://127.0.0.1:2/streams/radio2.ogg"));
    ASSERT_EQ(c.mostPlayed(5).size(), 1);
    EXPECT_EQ(c.mostPlayed(5).first().slug, QStringLiteral("radio2.ogg"));
}

// The checker looks at the directory's stations only where the listener has to do with them.
TEST_F(CatalogueTest, OnlyTheListenersOwnDirectoryStationsAreDueForACheck)
{
    Catalogue c;
    ASSERT_TRUE(c.open(db()));
    QList<Catalogue::DirectoryEntry> entries;
    for (const char* name : {"Played", "Liked", "Reported", "Untouched"}) {
        Station s;
        s.name = QString::fromLatin1(name);
        s.country = QStringLiteral("Brazil");
        s.streamUrl = QStringLiteral("http://radio.example.org/") + s.name.toLower();
        entries << Catalogue::DirectoryEntry{s.name.toLower(), QStringLiteral("v1"), s};
    }
    ASSERT_TRUE(c.putDirectory(entries));
    ASSERT_TRUE(Importer(c).importFiles({file(QStringLiteral("own.m3u"), "#EXTINF:-1,Own\nhttp://own.example.org/\n")}));
    const auto slugOf = [&](const QString& name) {
        for (const Station& s : c.search(name, 0, 10))
            if (s.name == name) return s.slug;
        return QString();
    };
    ASSERT_TRUE(c.countPlay(slugOf(QStringLiteral("Played"))));
    ASSERT_TRUE(c.setFavourite(slugOf(QStringLiteral("Liked")), true));
    ASSERT_TRUE(c.setHealth(slugOf(QStringLiteral("Reported")), QStringLiteral("check")));
    QStringList due;
    for (const Station& s : c.dueForCheck(QStringLiteral("9999"), QStringLiteral("9999"), 100)) due << s.name;
    due.sort();
    EXPECT_EQ(due, (QStringList{QStringLiteral("Liked"), QStringLiteral("Own"), QStringLiteral("Played"), QStringLiteral("Reported")}));
}

} // namespace
