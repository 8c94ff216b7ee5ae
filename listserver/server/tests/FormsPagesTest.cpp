// SPDX-License-Identifier: GPL-3.0-or-later
// The discussion page's forms and the pages of what was played, over loopback HTTP. Run
// with a German locale, so that the start page has a section for the user's country.
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/HealthChecker.h"
#include "listserver/server/Importer.h"
#include "listserver/server/ListServer.h"
#include "listserver/server/LocaleCountry.h"
#include "listserver/server/tests/LoopbackFetch.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

namespace {

const QString kDiscuss = QStringLiteral("/discuss-about-velmoria-live-klx-player/");

class FormsPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.open(dir.filePath(QStringLiteral("c.sqlite"))));
        // The demo world on a port where nothing answers.
        ASSERT_TRUE(catalogue.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:9"))));
        importList("#EXTM3U\n"
                   "#EXTINF:-1 tvg-country=\"DE\" group-title=\"jazz\",Rhine Jazz\nhttp://example.org/jazz.mp3\n"
                   "#EXTINF:-1 tvg-country=\"Germany\",Elbe Rock\nhttp://example.org/rock.mp3\n"
                   "#EXTINF:-1 tvg-country=\"Germany\",Isar Pop\nhttp://example.org/pop.mp3\n"
                   "#EXTINF:-1 tvg-country=\"FR\",Seine Chanson\nhttp://example.org/chanson.mp3\n");
        net.setProxy(QNetworkProxy::NoProxy);
        port = server.listen(0);
        ASSERT_NE(port, 0);
    }

    void importList(const QByteArray& list)
    {
        QFile f(dir.filePath(QStringLiteral("list%1.m3u").arg(++lists)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
        f.close();
        ASSERT_TRUE(Importer(catalogue).importFiles({f.fileName()}));
    }

    static Fetched wait(QNetworkReply* reply) { return takeReply(reply); }

    QNetworkRequest request(const QString& path) const { return loopbackRequest(port, path); }

    Fetched get(const QString& path) { return wait(net.get(request(path))); }

    // A form sent as a browser sends it.
    Fetched post(const QList<QPair<QString, QString>>& fields)
    {
        QByteArray body;
        for (const auto& [key, value] : fields)
            body += (body.isEmpty() ? "" : "&") + key.toUtf8() + '=' + QUrl::toPercentEncoding(value).replace("%20", "+");
        QNetworkRequest r = request(kDiscuss);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        return wait(net.post(r, body));
    }

    void play(const QString& slug)
    {
        ASSERT_EQ(get(QStringLiteral("/streams/") + slug).status, 302);
        QThread::msleep(3);  // plays of a listener are never a millisecond apart
    }

    QString slug(const QString& address) { return catalogue.byAddress(address)->slug; }

    static QStringList linkTexts(const QString& html)
    {
        QStringList out;
        const QRegularExpression re(QStringLiteral("<a href=\"stream:[^\"]*\">(.*?)</a>"));
        for (auto it = re.globalMatch(html); it.hasNext();) out << it.next().captured(1).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return out;
    }

    // One section of a page: from its heading to the end of its list.
    static QString section(const QString& html, const QString& title)
    {
        const qsizetype start = html.indexOf(QStringLiteral("<h2>") + title + QStringLiteral("</h2>"));
        if (start < 0) return QString();
        return html.mid(start, html.indexOf(QLatin1String("</ul>"), start) - start);
    }

    static QStringList commandLinks(const QString& html)
    {
        QStringList out;
        for (auto it = QRegularExpression(QStringLiteral("href=\"command:([^\"]*)\"")).globalMatch(html); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }

    QTemporaryDir dir;
    Catalogue catalogue;
    ListServer server{catalogue};
    QNetworkAccessManager net;
    quint16 port = 0;
    int lists = 0;
};

TEST_F(FormsPagesTest, TheDiscussionPageHoldsBothForms)
{
    const Fetched page = get(kDiscuss);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.count(QStringLiteral("<form action=\"") + kDiscuss + QStringLiteral("\" method=\"post\">")), 2);
    for (const char* want : {"Suggest New Channel", "Report Broken Channel", "name=\"address\"", "name=\"station\"", "value=\"suggest\"", "value=\"report\""})
        EXPECT_TRUE(page.body.contains(QLatin1String(want))) << want;
    // Only this page takes a form; elsewhere POST is refused.
    QNetworkRequest r = request(QStringLiteral("/streams/streamlist11.htm"));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(wait(net.post(r, QByteArray("action=suggest&address=http%3A%2F%2Fexample.org%2Fx"))).status, 405);
    // A form is small; a larger body is not read.
    QNetworkRequest big = request(kDiscuss);
    big.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const int before = catalogue.stationCount();
    EXPECT_EQ(wait(net.post(big, "action=suggest&address=http%3A%2F%2Fexample.org%2Fbig&name=" + QByteArray(70 * 1024, 'x'))).status, 413);
    EXPECT_EQ(catalogue.stationCount(), before);
}

TEST_F(FormsPagesTest, ASuggestedStationIsAddedAndShownOnTheStartPage)
{
    const int before = catalogue.stationCount();
    const Fetched answer = post({{"action", "suggest"}, {"address", " http://example.net/new%20wave.mp3 "}, {"name", "New <b>Wave</b>"},
                                 {"country", "de"}, {"tags", "Pop, Synth"}});
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_TRUE(answer.body.contains(QLatin1String("Germany - New &lt;b&gt;Wave&lt;/b&gt;")));
    const auto added = catalogue.byAddress(QStringLiteral("http://example.net/new%20wave.mp3"));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->source, QStringLiteral("suggested"));
    EXPECT_EQ(added->tags, QStringLiteral("pop,synth"));
    EXPECT_EQ(added->codec, QStringLiteral("MP3"));
    EXPECT_TRUE(linkTexts(section(get(QStringLiteral("/streams/streamlist11.htm")).body, QStringLiteral("My stations")))
                    .contains(QStringLiteral("Germany - New &lt;b&gt;Wave&lt;/b&gt;")));

    // A playlist's address is taken as it is; without a name the host stands for one.
    EXPECT_EQ(post({{"action", "suggest"}, {"address", "https://example.net/listen.pls"}}).status, 200);
    EXPECT_EQ(catalogue.byAddress(QStringLiteral("https://example.net/listen.pls"))->name, QStringLiteral("example.net"));
    EXPECT_EQ(catalogue.stationCount(), before + 2);
    // The same address again adds nothing; nor does a form sent with GET.
    EXPECT_TRUE(post({{"action", "suggest"}, {"address", "https://example.net/listen.pls"}, {"name", "Other"}}).body.contains(QLatin1String("Already listed")));
    EXPECT_EQ(get(kDiscuss + QStringLiteral("?action=suggest&address=http%3A%2F%2Fexample.net%2Fget.mp3")).status, 200);
    EXPECT_EQ(catalogue.stationCount(), before + 2);
    EXPECT_EQ(catalogue.byAddress(QStringLiteral("https://example.net/listen.pls"))->name, QStringLiteral("example.net"));
}

TEST_F(FormsPagesTest, AHostileSuggestionIsRefusedAndShownAsText)
{
    const QString longName = QStringLiteral("<i>") + QString(10000, u'x');
    struct Row { const char* what; QString address; QString name; QString shown; };
    const std::vector<Row> rows = {
        {"javascript", "javascript:alert(1)", "", "javascript:alert(1)"},
        {"file", "file:///etc/passwd", "", "file:///etc/passwd"},
        {"command", "command:restartapp", "Restart", "command:restartapp"},
        {"stream", "stream:radio1.mp3", "", "stream:radio1.mp3"},
        {"CR LF", "http://example.org/a\r\nLocation: javascript:alert(1)", "", "Location: javascript:alert(1)"},
        {"markup", "\"><script>alert(1)</script>", "", "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"no host", "http:///x.mp3", "", "http:///x.mp3"},
        {"10 kB name", "http://example.org/long.mp3", longName, longName.toHtmlEscaped()},
    };
    const int before = catalogue.stationCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Fetched answer = post({{"action", "suggest"}, {"address", row.address}, {"name", row.name}});
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.body.contains(QLatin1String("was not added"))) << answer.body.left(2000).toStdString();
        EXPECT_TRUE(answer.body.contains(row.shown));
        EXPECT_FALSE(answer.body.contains(QLatin1String("<script")));
        EXPECT_FALSE(answer.body.contains(QLatin1String("<i>x")));
        EXPECT_TRUE(answer.location.isEmpty());
        EXPECT_EQ(commandLinks(answer.body), (QStringList{QStringLiteral("reloadstreamlist"), QStringLiteral("setproxy")}));
        EXPECT_EQ(catalogue.stationCount(), before);
    }
}

TEST_F(FormsPagesTest, AReportQueuesACheckAtOnce)
{
    HealthChecker checker(catalogue);  // not started: only reports make it look
    server.setHealthChecker(&checker);
    QStringList started;
    QObject::connect(&checker, &HealthChecker::checkStarted, [&](const QString& s) { started << s; });
    const QString jazz = slug(QStringLiteral("http://example.org/jazz.mp3"));
    const std::vector<std::pair<QString, QString>> rows = {
        {"Velmoria - Test FM", "radio1.mp3"},
        {"radio2.ogg", "radio2.ogg"},
        {"Rhine Jazz", jazz},
        {"germany - elbe rock", slug(QStringLiteral("http://example.org/rock.mp3"))},
    };
    for (const auto& [text, want] : rows) {
        SCOPED_TRACE(text.toStdString());
        started.clear();
        const Fetched answer = post({{"action", "report"}, {"station", text}});
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body.contains(QLatin1String("will be checked now")));
        // Looked at now, or next when its host is still busy with the one before.
        EXPECT_TRUE(started == QStringList{want} || (started.isEmpty() && checker.queue().value(0) == want))
            << started.join(u',').toStdString() << " / " << checker.queue().join(u',').toStdString();
        EXPECT_TRUE(checker.queue().count(want) <= 1);
    }
    started.clear();
    const Fetched unknown = post({{"action", "report"}, {"station", "Atlantis - Nothing <b>here</b>"}});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.body.contains(QLatin1String("Atlantis - Nothing &lt;b&gt;here&lt;/b&gt;")));
    EXPECT_FALSE(unknown.body.contains(QLatin1String("<b>here")));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(FormsPagesTest, ADeadStationIsMarkedBesideItsUnchangedLink)
{
    const QString jazz = slug(QStringLiteral("http://example.org/jazz.mp3"));
    ASSERT_TRUE(catalogue.setHealth(jazz, QStringLiteral("dead 2026-01-01T00:00:00Z")));
    ASSERT_TRUE(catalogue.setHealth(slug(QStringLiteral("http://example.org/rock.mp3")), QStringLiteral("ok 2026-01-01T00:00:00Z")));
    for (const QString& path : {QStringLiteral("/streams/streamlist11.htm"), QStringLiteral("/country/Germany"), QStringLiteral("/search?q=rhine")}) {
        SCOPED_TRACE(path.toStdString());
        const QString body = get(path).body;
        EXPECT_TRUE(body.contains(QStringLiteral("<a href=\"stream:%1\"><i class=\"f de\"></i>Germany - Rhine Jazz</a><b class=\"dead\"").arg(jazz)));
        EXPECT_EQ(body.count(QLatin1String("class=\"dead\"")), 1);
        EXPECT_TRUE(linkTexts(body).contains(QStringLiteral("Germany - Rhine Jazz")));
    }
}

TEST_F(FormsPagesTest, RecentlyPlayedListsTheNewestFirstAndPages)
{
    const QString jazz = slug(QStringLiteral("http://example.org/jazz.mp3"));
    EXPECT_TRUE(get(QStringLiteral("/recent")).body.contains(QLatin1String("Nothing played yet.")));
    for (const QString& s : {jazz, QStringLiteral("radio1.mp3"), QStringLiteral("radio2.ogg")}) play(s);
    const QStringList order = {"Velmoria - Test Lounge", "Velmoria - Test FM", "Germany - Rhine Jazz"};
    EXPECT_EQ(linkTexts(get(QStringLiteral("/recent")).body), order);
    EXPECT_EQ(linkTexts(section(get(QStringLiteral("/streams/streamlist11.htm")).body, QStringLiteral("Recently played"))), order);
    play(jazz);
    EXPECT_EQ(linkTexts(get(QStringLiteral("/recent")).body),
              (QStringList{"Germany - Rhine Jazz", "Velmoria - Test Lounge", "Velmoria - Test FM"}));

    // The start page shows a few; the page of its own shows them all, 50 a page.
    QByteArray list = "#EXTM3U\n";
    for (int i = 0; i < 55; ++i) list += "#EXTINF:-1,Played " + QByteArray::number(i) + "\nhttp://example.com/p" + QByteArray::number(i) + "\n";
    importList(list);
    for (int i = 0; i < 55; ++i) play(slug(QStringLiteral("http://example.com/p%1").arg(i)));
    const QString start = get(QStringLiteral("/streams/streamlist11.htm")).body;
    EXPECT_EQ(linkTexts(section(start, QStringLiteral("Recently played"))),
              (QStringList{"World - Played 54", "World - Played 53", "World - Played 52", "World - Played 51", "World - Played 50"}));
    EXPECT_TRUE(start.contains(QLatin1String("<a href=\"/recent\">All recently played</a>")));
    const QString first = get(QStringLiteral("/recent")).body;
    EXPECT_EQ(linkTexts(first).size(), 50);
    EXPECT_EQ(linkTexts(first).first(), QStringLiteral("World - Played 54"));
    EXPECT_TRUE(first.contains(QLatin1String("<a href=\"/recent?page=2\">Next page</a>")));
    const QStringList second = linkTexts(get(QStringLiteral("/recent?page=2")).body);
    EXPECT_EQ(second, (QStringList{"World - Played 4", "World - Played 3", "World - Played 2", "World - Played 1", "World - Played 0",
                                   "Germany - Rhine Jazz", "Velmoria - Test Lounge", "Velmoria - Test FM"}));
}

TEST_F(FormsPagesTest, TheStartPageShowsTheMostPlayedOfTheUsersCountry)
{
    // This test runs under LC_ALL=de_DE.UTF-8.
    ASSERT_EQ(LocaleCountry::of(QLocale::system()), QStringLiteral("Germany"));
    const QString rock = slug(QStringLiteral("http://example.org/rock.mp3"));
    const QString jazz = slug(QStringLiteral("http://example.org/jazz.mp3"));
    const QString chanson = slug(QStringLiteral("http://example.org/chanson.mp3"));
    for (const QString& s : {rock, jazz, rock, chanson, chanson, chanson, QStringLiteral("radio1.mp3")}) play(s);
    const QString body = get(QStringLiteral("/streams/streamlist11.htm")).body;
    const QString mine = section(body, QStringLiteral("Most played in Germany"));
    EXPECT_EQ(linkTexts(mine), (QStringList{"Germany - Elbe Rock", "Germany - Rhine Jazz"}));
    // After the favourites and the user's own stations, before the indexes.
    const qsizetype at = body.indexOf(QLatin1String("<h2>Most played in Germany</h2>"));
    EXPECT_GT(at, body.indexOf(QLatin1String("<h2>My stations</h2>")));
    EXPECT_LT(at, body.indexOf(QLatin1String("<h2>Countries</h2>")));
    // Only the first page of the start page has it.
    EXPECT_FALSE(get(QStringLiteral("/streams/streamlist11.htm?page=2")).body.contains(QLatin1String("Most played in")));
}

TEST(LocaleCountryTest, TheLocalesTerritoryInTheCataloguesSpelling)
{
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"de_DE", "Germany"}, {"en_GB", "UK"}, {"en_US", "USA"}, {"cs_CZ", "Czech"}, {"fr_CA", "Canada"},
        {"sr_RS", "Serbia"}, {"pt_BR", "Brazil"}, {"pt_GW", "Guinea Bissau"}, {"C", ""},
    };
    for (const auto& [name, country] : rows)
        EXPECT_EQ(LocaleCountry::of(QLocale(QString::fromLatin1(name))), QString::fromUtf8(country)) << name;
}

} // namespace
