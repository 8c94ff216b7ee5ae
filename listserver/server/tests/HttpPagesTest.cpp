// SPDX-License-Identifier: GPL-3.0-or-later
// The list server's pages fetched over loopback HTTP, as the player's browser fetches them.
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/Importer.h"
#include "listserver/server/ListServer.h"
#include "listserver/server/tests/LoopbackFetch.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kHostile = R"("><a href="command:restartapp">x</a>)";

class HttpPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.open(dir.filePath(QStringLiteral("c.sqlite"))));
        ASSERT_TRUE(catalogue.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:18411")))) << catalogue.error().toStdString();
        QByteArray list = "#EXTM3U\n"
                          "#EXTINF:-1 tvg-country=\"DE\" group-title=\"jazz\",Rhine Jazz\nhttp://example.org/jazz.mp3\n"
                          "#EXTINF:-1 tvg-country=\"Guinea-Bissau\",Bissau One\nhttp://example.org/gb\n"
                          "#EXTINF:-1," + kHostile + "\nhttp://example.org/h1\n"
                          "#EXTINF:-1,<script>alert(1)</script>\nhttp://example.org/h2\n"
                          "#EXTINF:-1,Bad One\njavascript:alert(1)\n";
        QFile f(dir.filePath(QStringLiteral("mine.m3u")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
        f.close();
        ASSERT_TRUE(Importer(catalogue).importFiles({f.fileName()}));
        net.setProxy(QNetworkProxy::NoProxy);
        port = server.listen(0);
        ASSERT_NE(port, 0);
    }

    Fetched get(const QString& path) { return fetchLoopback(net, port, path); }

    // Every stream link of a page: (stream name, the link's visible text).
    static QList<QPair<QString, QString>> streamLinks(const QString& html)
    {
        QList<QPair<QString, QString>> out;
        const QRegularExpression re(QStringLiteral("<a href=\"stream:([^\"]*)\">(.*?)</a>"));
        for (auto it = re.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            QString text = m.captured(2);
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            out.append({m.captured(1), text});
        }
        return out;
    }

    QTemporaryDir dir;
    Catalogue catalogue;
    ListServer server{catalogue};
    QNetworkAccessManager net;
    quint16 port = 0;
};

TEST_F(HttpPagesTest, StartPageHoldsEveryStationAsALinkTheIndicatorsCanSplit)
{
    const Fetched page = get(QStringLiteral("/streams/streamlist11.htm"));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.type.startsWith("text/html"));
    EXPECT_EQ(page.cache, QByteArray("no-cache, no-store"));
    const auto links = streamLinks(page.body);
    QStringList texts;
    for (const auto& [name, text] : links) {
        texts << text;
        // The player takes the country up to the first "-", the channel after " - ".
        const qsizetype dash = text.indexOf(u'-');
        ASSERT_GT(dash, 1) << text.toStdString();
        EXPECT_EQ(text.mid(dash - 1, 3), QStringLiteral(" - ")) << text.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9./-]+$")).match(name).hasMatch()) << name.toStdString();
    }
    for (const char* want : {"Velmoria - Test FM", "Velmoria - Test Lounge", "Velmoria - Test TV", "Germany - Rhine Jazz",
                             "Guinea Bissau - Bissau One", "World - &quot;&gt;&lt;a href=&quot;command:restartapp&quot;&gt;x&lt;/a&gt;",
                             "World - &lt;script&gt;alert(1)&lt;/script&gt;"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(want))) << want;
    EXPECT_FALSE(texts.join(u'|').contains(QLatin1String("Bad One")));
    EXPECT_TRUE(page.body.contains(QLatin1String("<a href=\"stream:radio1.mp3\"><i class=\"f vm\"></i>Velmoria - Test FM</a>")));
    EXPECT_TRUE(page.body.contains(QLatin1String("<i class=\"f de\"></i>Germany - Rhine Jazz</a>")));
    // The hostile names run nothing: no command link but the footer's two, no script element.
    const auto commands = QRegularExpression(QStringLiteral("href=\"command:([^\"]*)\"")).globalMatch(page.body);
    QStringList commandNames;
    for (auto it = commands; it.hasNext();) commandNames << it.next().captured(1);
    EXPECT_EQ(commandNames, (QStringList{QStringLiteral("reloadstreamlist"), QStringLiteral("setproxy")}));
    EXPECT_FALSE(page.body.contains(QLatin1String("<script")));
    // Index of countries and tags.
    EXPECT_TRUE(page.body.contains(QLatin1String("<a href=\"/country/Germany\">Germany</a>")));
    EXPECT_TRUE(page.body.contains(QLatin1String("<a href=\"/country/Guinea%20Bissau\">Guinea Bissau</a>")));
    EXPECT_TRUE(page.body.contains(QLatin1String("<a href=\"/tag/jazz\">jazz</a>")));
}

TEST_F(HttpPagesTest, CountryTagAndSearchPagesListTheirStations)
{
    struct Row { QString path; int status; QStringList texts; };
    const std::vector<Row> rows = {
        {"/country/Germany", 200, {"Germany - Rhine Jazz"}},
        {"/country/Guinea%20Bissau", 200, {"Guinea Bissau - Bissau One"}},
        {"/country/Velmoria", 200, {"Velmoria - Test FM", "Velmoria - Test Lounge", "Velmoria - Test TV"}},
        {"/tag/jazz", 200, {"Germany - Rhine Jazz"}},
        {"/search?q=rhine", 200, {"Germany - Rhine Jazz"}},
        {"/search?q=lounge+test", 200, {"Velmoria - Test Lounge"}},
        {"/search?q=rhine%20jazz", 200, {"Germany - Rhine Jazz"}},
        {"/search?q=%3Cscript%3E", 200, {"World - &lt;script&gt;alert(1)&lt;/script&gt;"}},
        {"/search?q=zzzz", 200, {}},
        {"/country/Atlantis", 404, {}},
        {"/nothing-here", 404, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const Fetched page = get(row.path);
        EXPECT_EQ(page.status, row.status);
        QStringList texts;
        for (const auto& link : streamLinks(page.body)) texts << link.second;
        EXPECT_EQ(texts, row.texts);
        EXPECT_TRUE(page.body.contains(QLatin1String("href=\"command:reloadstreamlist\"")));
    }
    // The search text comes back escaped into the form.
    EXPECT_TRUE(get(QStringLiteral("/search?q=%22%3E%3Cb%3E")).body.contains(QLatin1String("value=\"&quot;&gt;&lt;b&gt;\"")));
}

TEST_F(HttpPagesTest, LongListsArePaged)
{
    QByteArray list = "#EXTM3U\n";
    for (int i = 0; i < 120; ++i) list += "#EXTINF:-1,Many " + QByteArray::number(i) + "\nhttp://example.org/many" + QByteArray::number(i) + "\n";
    QFile f(dir.filePath(QStringLiteral("many.m3u")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(list);
    f.close();
    ASSERT_TRUE(Importer(catalogue).importFiles({f.fileName()}));
    // 124 stations of the user: 50, 50, 24.
    const std::vector<std::tuple<QString, int, bool, bool>> rows = {
        {"/streams/streamlist11.htm", 50, true, false},
        {"/streams/streamlist11.htm?page=2", 50, true, true},
        {"/streams/streamlist11.htm?page=3", 24, false, true},
        {"/search?q=many&page=3", 20, false, true},
    };
    for (const auto& [path, mine, next, previous] : rows) {
        SCOPED_TRACE(path.toStdString());
        const Fetched page = get(path);
        int count = 0;
        for (const auto& link : streamLinks(page.body))
            if (!link.second.startsWith(QLatin1String("Velmoria - "))) ++count;
        EXPECT_EQ(count, mine);
        EXPECT_EQ(page.body.contains(QLatin1String(">Next page</a>")), next);
        EXPECT_EQ(page.body.contains(QLatin1String(">Previous page</a>")), previous);
    }
    EXPECT_TRUE(get(QStringLiteral("/search?q=many")).body.contains(QLatin1String("href=\"/search?q=many&amp;page=2\"")));
}

TEST_F(HttpPagesTest, AStreamNameRedirectsToTheStationAndCountsThePlay)
{
    const auto jazz = catalogue.search(QStringLiteral("rhine"), 0, 1);
    ASSERT_EQ(jazz.size(), 1);
    const std::vector<std::pair<QString, QByteArray>> rows = {
        {"radio1.mp3", "http://127.0.0.1:18411/streams/radio1.mp3"},
        {"tv1/index.m3u8", "http://127.0.0.1:18411/streams/tv1/index.m3u8"},
        {jazz.first().slug, "http://example.org/jazz.mp3"},
    };
    for (const auto& [name, location] : rows) {
        SCOPED_TRACE(name.toStdString());
        const int before = catalogue.bySlug(name)->playCount;
        const Fetched answer = get(QStringLiteral("/streams/") + name);
        EXPECT_EQ(answer.status, 302);
        EXPECT_EQ(answer.location, location);
        EXPECT_EQ(catalogue.bySlug(name)->playCount, before + 1);
    }
    EXPECT_EQ(get(QStringLiteral("/streams/no-such-station")).status, 404);
    EXPECT_TRUE(get(QStringLiteral("/streams/streamlist11.htm")).body.contains(QLatin1String("Most played")));
}

TEST_F(HttpPagesTest, TheSiteFilesAreServed)
{
    const std::vector<std::tuple<QString, QByteArray, QByteArray>> rows = {
        {"/velmoria.upd", "text/plain", "1.7.2\r\n"},
        {"/streams/connect.gif", "image/gif", "GIF8"},
        {"/streams/test.jpg", "image/jpeg", "\xff\xd8\xff"},
        {"/faq.htm", "text/html; charset=utf-8", "<!DOCTYPE html>"},
        {"/", "text/html; charset=utf-8", "<!DOCTYPE html>"},
    };
    for (const auto& [path, type, start] : rows) {
        SCOPED_TRACE(path.toStdString());
        const Fetched f = get(path);
        EXPECT_EQ(f.status, 200);
        EXPECT_EQ(f.type, type);
        EXPECT_TRUE(f.bytes.startsWith(start));
    }
}

} // namespace

namespace {

TEST_F(HttpPagesTest, FavouritesAreOrdinaryLinksAndHeadTheStartPage)
{
    const auto firstSection = [this]() {
        const QString body = get(QStringLiteral("/streams/streamlist11.htm")).body;
        const qsizetype start = body.indexOf(QLatin1String("<h2>"));
        return body.mid(start, body.indexOf(QLatin1String("</ul>"), start) - start);
    };
    EXPECT_FALSE(firstSection().contains(QLatin1String("Favourites")));
    EXPECT_TRUE(get(QStringLiteral("/streams/streamlist11.htm")).body.contains(QLatin1String("href=\"/favourite/radio2.ogg\"")));
    const Fetched on = get(QStringLiteral("/favourite/radio2.ogg"));
    EXPECT_EQ(on.status, 303);
    EXPECT_EQ(on.location, QByteArray("/streams/streamlist11.htm"));
    QString section = firstSection();
    EXPECT_TRUE(section.startsWith(QLatin1String("<h2>Favourites</h2>")));
    ASSERT_EQ(streamLinks(section).size(), 1);
    EXPECT_EQ(streamLinks(section).first().second, QStringLiteral("Velmoria - Test Lounge"));
    EXPECT_TRUE(section.contains(QLatin1String("href=\"/unfavourite/radio2.ogg\"")));
    EXPECT_EQ(get(QStringLiteral("/unfavourite/radio2.ogg")).status, 303);
    EXPECT_FALSE(firstSection().contains(QLatin1String("Favourites")));
    EXPECT_EQ(get(QStringLiteral("/favourite/no-such-station")).status, 404);
}

} // namespace
