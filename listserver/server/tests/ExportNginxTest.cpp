// SPDX-License-Identifier: GPL-3.0-or-later
// The static export served by a stock nginx and fetched over HTTP, side by side with the
// live server on the same catalogue: the same channel list, links that all lead to files,
// and stream entries that name the station the live server sends the player to.
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/Importer.h"
#include "listserver/server/ListServer.h"
#include "listserver/server/StaticExport.h"
#include "listserver/server/tests/NginxSite.h"
#include "listserver/server/tests/LoopbackFetch.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Links = QList<QPair<QString, QString>>;

// Every link of a page as (target, visible text), in page order.
Links linksOf(const QString& html)
{
    Links out;
    static const QRegularExpression re(QStringLiteral("<a [^>]*?href=\"([^\"]*)\"[^>]*>(.*?)</a>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(2);
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        out.append({m.captured(1).replace(QLatin1String("&amp;"), QLatin1String("&")), text});
    }
    return out;
}

Links withScheme(const Links& links, const QString& scheme)
{
    Links out;
    for (const auto& link : links)
        if (link.first.startsWith(scheme)) out << link;
    return out;
}

class ExportNginxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s = new Shared;
        ASSERT_TRUE(s->catalogue.open(s->dir.filePath(QStringLiteral("c.sqlite"))));
        ASSERT_TRUE(s->catalogue.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:18411"))));
        QByteArray list = "#EXTM3U\n"
                          "#EXTINF:-1 tvg-country=\"DE\" group-title=\"jazz,hip-hop\",Rhine Jazz\nhttp://example.org/jazz.mp3\n"
                          "#EXTINF:-1 tvg-country=\"Guinea-Bissau\",7 Bissau One\nhttp://example.org/gb?x=1&y=2\n"
                          "#EXTINF:-1 tvg-country=\"FR\",\xc3\x89toile \"><a href=\"command:restartapp\">x</a>\nhttps://example.org/etoile\n";
        // Enough for three pages of the user's stations and two of a tag.
        for (int i = 0; i < 120; ++i)
            list += "#EXTINF:-1 group-title=\"many\",Many " + QByteArray::number(i) + "\nhttp://example.org/many" + QByteArray::number(i) + "\n";
        QFile f(s->dir.filePath(QStringLiteral("mine.m3u")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
        f.close();
        ASSERT_TRUE(Importer(s->catalogue).importFiles({f.fileName()}));
        s->catalogue.setFavourite(QStringLiteral("radio2.ogg"), true);
        s->catalogue.countPlay(QStringLiteral("radio1.mp3"));

        StaticExport site(s->catalogue);
        ASSERT_TRUE(site.write(s->site())) << site.error().toStdString();
        EXPECT_TRUE(site.notes().isEmpty()) << site.notes().join(u'\n').toStdString();
        QString why;
        ASSERT_TRUE(s->nginx.start(&why)) << why.toStdString();
        s->livePort = s->live.listen(0);
        ASSERT_NE(s->livePort, 0);
        s->net.setProxy(QNetworkProxy::NoProxy);
    }
    static void TearDownTestSuite()
    {
        delete s;
        s = nullptr;
    }

    static Fetched get(quint16 port, const QString& path) { return fetchLoopback(s->net, port, path); }
    static Fetched fromNginx(const QString& path) { return get(s->nginx.port(), path); }
    static Fetched fromLive(const QString& path) { return get(s->livePort, path); }

    struct Shared {
        QTemporaryDir dir;
        Catalogue catalogue;
        ListServer live{catalogue};
        NginxSite nginx{dir.filePath(QStringLiteral("site"))};
        QNetworkAccessManager net;
        QString site() const { return dir.filePath(QStringLiteral("site")); }
        quint16 livePort = 0;
    };
    static Shared* s;
};

ExportNginxTest::Shared* ExportNginxTest::s = nullptr;

TEST_F(ExportNginxTest, TheStartPageListsWhatTheLiveOneLists)
{
    const Fetched served = fromNginx(QStringLiteral("/streams/streamlist11.htm"));
    const Fetched live = fromLive(QStringLiteral("/streams/streamlist11.htm"));
    ASSERT_EQ(served.status, 200);
    ASSERT_EQ(live.status, 200);
    const Links staticLinks = linksOf(served.text());
    // What one listener played last is the live server's own, never a shared site's.
    QString liveText = live.text();
    const qsizetype recent = liveText.indexOf(QLatin1String("<h2>Recently played</h2>"));
    ASSERT_GE(recent, 0);
    EXPECT_FALSE(served.text().contains(QLatin1String("<h2>Recently played</h2>")));
    liveText.remove(recent, liveText.indexOf(QLatin1String("<h2>"), recent + 4) - recent);
    const Links liveLinks = linksOf(liveText);
    // The channels, their texts and order, and the footer's commands are the live page's.
    EXPECT_EQ(withScheme(staticLinks, QStringLiteral("stream:")), withScheme(liveLinks, QStringLiteral("stream:")));
    EXPECT_EQ(withScheme(staticLinks, QStringLiteral("command:")), withScheme(liveLinks, QStringLiteral("command:")));
    EXPECT_GE(withScheme(staticLinks, QStringLiteral("stream:")).size(), 50 + 3);
    // Without a server there is no query and nothing to count: no form, no favourite
    // links; the index by initial stands where the form was.
    EXPECT_TRUE(live.text().contains(QLatin1String("<form action=\"/search\"")));
    EXPECT_FALSE(served.text().contains(QLatin1String("<form")));
    EXPECT_TRUE(live.text().contains(QLatin1String("href=\"/unfavourite/radio2.ogg\"")));
    EXPECT_FALSE(served.text().contains(QLatin1String("favourite/")));
    QStringList initials;
    for (const auto& [target, text] : staticLinks)
        if (target.startsWith(QLatin1String("/letter/"))) initials << text;
    EXPECT_EQ(initials, (QStringList{QStringLiteral("0-9"), QStringLiteral("M"), QStringLiteral("R"), QStringLiteral("T"),
                                     QStringLiteral("#")}));
    // The site's own files, byte for byte.
    for (const char* path : {"/velmoria.upd", "/streams/connect.gif", "/streams/test.jpg", "/faq.htm", "/"}) {
        SCOPED_TRACE(path);
        const Fetched file = fromNginx(QString::fromLatin1(path));
        EXPECT_EQ(file.status, 200);
        EXPECT_EQ(file.bytes, fromLive(QString::fromLatin1(path)).bytes);
    }
}

// As a visitor of the static site would follow every link: each one leads to a file, and
// every station of the catalogue is on some page, under its country, tags and initial.
TEST_F(ExportNginxTest, EveryLinkLeadsToAFileAndEveryStationIsReached)
{
    QStringList todo{QStringLiteral("/streams/streamlist11.htm")};
    QSet<QString> seen(todo.cbegin(), todo.cend());
    QSet<QString> streams;
    QHash<QString, QStringList> pageStreams;
    while (!todo.isEmpty()) {
        const QString path = todo.takeFirst();
        const Fetched page = fromNginx(path);
        EXPECT_EQ(page.status, 200) << path.toStdString();
        if (!path.endsWith(QLatin1String(".htm")) && path != QLatin1String("/")) continue;
        for (const auto& [target, text] : linksOf(page.text())) {
            if (target.startsWith(QLatin1String("stream:"))) {
                streams.insert(target.mid(7));
                pageStreams[path] << text;
            } else if (target.startsWith(u'/') && !seen.contains(target)) {
                EXPECT_FALSE(target.contains(u'?')) << "a query in a static link: " << target.toStdString();
                seen.insert(target);
                todo << target;
            }
        }
    }
    EXPECT_EQ(streams.size(), s->catalogue.stationCount());
    // One page of each kind, as its live page lists it.
    const std::vector<std::pair<QString, QString>> rows = {
        {"/country/Germany", "/country/Germany.htm"},
        {"/country/Guinea%20Bissau", "/country/Guinea_20Bissau.htm"},
        {"/tag/hip-hop", "/tag/hip_2Dhop.htm"},
        {"/tag/many?page=3", "/tag/many-3.htm"},
        {"/streams/streamlist11.htm?page=2", "/streams/streamlist11-2.htm"},
        {"/letter/R", "/letter/R.htm"},
        {"/letter/%23", "/letter/_23.htm"},
    };
    for (const auto& [livePath, file] : rows) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(seen.contains(file));
        QStringList liveTexts;
        for (const auto& link : withScheme(linksOf(fromLive(livePath).text()), QStringLiteral("stream:"))) liveTexts << link.second;
        EXPECT_FALSE(liveTexts.isEmpty());
        EXPECT_EQ(pageStreams.value(file), liveTexts);
    }
    EXPECT_TRUE(pageStreams.value(QStringLiteral("/letter/R.htm")).contains(QStringLiteral("Germany - Rhine Jazz")));
}

// The entry the player fetches for a channel names the address the live server sends it to.
TEST_F(ExportNginxTest, AStreamEntryIsAPlaylistOfTheStationsAddress)
{
    const Links streams = withScheme(linksOf(fromNginx(QStringLiteral("/streams/streamlist11.htm")).text()), QStringLiteral("stream:"));
    ASSERT_FALSE(streams.isEmpty());
    for (const auto& [target, text] : streams) {
        SCOPED_TRACE(target.toStdString());
        const QString name = target.mid(7);
        const Fetched entry = fromNginx(QStringLiteral("/streams/") + name);
        ASSERT_EQ(entry.status, 200);
        const QList<QByteArray> lines = entry.bytes.split('\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QByteArray("#EXTM3U"));
        EXPECT_TRUE(lines[1].startsWith("#EXTINF:-1,"));
        EXPECT_EQ(QString::fromLatin1(lines[2]), QString::fromLatin1(fromLive(QStringLiteral("/streams/") + name).location));
        EXPECT_TRUE(lines[3].isEmpty());
    }
    EXPECT_EQ(fromNginx(QStringLiteral("/streams/no-such-station")).status, 404);
}

// A new export takes the old one's place whole; a folder of something else is kept.
TEST_F(ExportNginxTest, AnExportReplacesTheEarlierOneAndNothingElse)
{
    QFile f(s->dir.filePath(QStringLiteral("more.m3u")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#EXTM3U\n#EXTINF:-1,Zenith Waves\nhttp://example.org/zenith\n");
    f.close();
    ASSERT_TRUE(Importer(s->catalogue).importFiles({f.fileName()}));
    QFile stale(s->site() + QStringLiteral("/stale.htm"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    StaticExport site(s->catalogue);
    ASSERT_TRUE(site.write(s->site())) << site.error().toStdString();
    EXPECT_TRUE(fromNginx(QStringLiteral("/letter/Z.htm")).text().contains(QLatin1String("World - Zenith Waves")));
    EXPECT_EQ(fromNginx(QStringLiteral("/stale.htm")).status, 404);
    // Nothing of the work is left beside the site.
    EXPECT_EQ(QDir(s->dir.path()).entryList(QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("site")});

    const QString other = s->dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/keep")));
    EXPECT_FALSE(site.write(other));
    EXPECT_TRUE(site.error().contains(QLatin1String("no earlier export"))) << site.error().toStdString();
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/keep")));
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/streams")));
}

} // namespace
