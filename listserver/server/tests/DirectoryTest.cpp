// SPDX-License-Identifier: GPL-3.0-or-later
// The radio directory's client against a loopback stand-in of the directory: discovery,
// failover, refresh, offline start from the catalogue, the click report, hostile answers.
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/ListServer.h"
#include "listserver/server/directory/DirectoryClient.h"
#include "listserver/server/directory/DirectoryStations.h"
#include "listserver/server/tests/LoopbackFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include "listserver/server/tests/DirectoryStandIn.h"
#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = DirectoryStandIn::Kind;
using Answer = DirectoryStandIn::Answer;

QString uuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A port where nothing listens: taken from the system, then let go.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the event loop until `done` or `ms` have passed.
template <typename F>
bool waitFor(F done, int ms = 15000)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&]() { if (done()) loop.quit(); });
    tick.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.open(dbPath())) << catalogue.error().toStdString();
        net.setProxy(QNetworkProxy::NoProxy);
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("c.sqlite")); }

    DirectoryClient::Settings settings(const QString& serverList) const
    {
        DirectoryClient::Settings s;
        s.serverList = QUrl(serverList);
        s.shuffle = false;
        s.pageSize = 2;
        s.pageLimits = {256 * 1024, 700, 3000};
        s.firstDelayMs = 0;
        return s;
    }

    // One refresh, its outcome and its message.
    static bool refresh(DirectoryClient& client, QString* message = nullptr)
    {
        bool got = false, ok = false;
        QString said;
        const auto c = QObject::connect(&client, &DirectoryClient::refreshed, [&](bool o, const QString& m) {
            got = true;
            ok = o;
            said = m;
        });
        client.refresh();
        waitFor([&]() { return got; }, 30000);
        QObject::disconnect(c);
        if (message) *message = said;
        return got && ok;
    }

    // The directory's stations in the file, by name, read past the catalogue's own code.
    QStringList directoryNames() const
    {
        QStringList names;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(dbPath());
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT name FROM stations WHERE source = 'directory' ORDER BY name"));
                while (q.next()) names << q.value(0).toString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return names;
    }

    Fetched get(quint16 port, const QString& path) { return fetchLoopback(net, port, path); }

    QTemporaryDir dir;
    Catalogue catalogue;
    QNetworkAccessManager net;
};

TEST_F(DirectoryTest, MirrorsAreFoundInTheServerListAndAskedWithTheProgramsName)
{
    DirectoryStandIn list, mirror;
    list.mirrorNames = {mirror.base(), QStringLiteral("javascript:alert(1)"), QStringLiteral("ftp://127.0.0.1/"),
                        QStringLiteral("two words"), mirror.base()};
    mirror.stations = {DirectoryStandIn::station(uuid(1), QStringLiteral("Alpha"), QStringLiteral("http://example.org/a")),
                       DirectoryStandIn::station(uuid(2), QStringLiteral("Beta"), QStringLiteral("http://example.org/b")),
                       DirectoryStandIn::station(uuid(3), QStringLiteral("Gamma"), QStringLiteral("http://example.org/c"))};
    DirectoryClient client(catalogue, settings(list.base() + QStringLiteral("/json/servers")));
    QString message;
    ASSERT_TRUE(refresh(client, &message)) << message.toStdString();
    EXPECT_EQ(client.mirrors(), QList<QUrl>{QUrl(mirror.base())});
    EXPECT_EQ(directoryNames(), (QStringList{"Alpha", "Beta", "Gamma"}));
    // Three stations in pages of two.
    ASSERT_EQ(mirror.requests.size(), 2);
    EXPECT_EQ(QUrlQuery(mirror.requests[1]).queryItemValue(QStringLiteral("offset")), QStringLiteral("2"));
    EXPECT_EQ(QUrlQuery(mirror.requests[1]).queryItemValue(QStringLiteral("hidebroken")), QStringLiteral("true"));
    EXPECT_EQ(QUrlQuery(mirror.requests[1]).queryItemValue(QStringLiteral("order")), QStringLiteral("name"));
    EXPECT_EQ(mirror.requests[1].path(), QStringLiteral("/json/stations"));
    const QByteArray agent = QByteArrayLiteral("velmoria-listserver/" VELMORIA_LISTSERVER_VERSION);
    EXPECT_EQ(list.agents, QList<QByteArray>{agent});
    EXPECT_EQ(mirror.agents, (QList<QByteArray>{agent, agent}));
    // The directory's own names are host names, reached over https.
    EXPECT_EQ(DirectoryMirrors::fromServerList(R"([{"name":"de1.api.radio-browser.info"},{"name":"x y"},{"ip":"1.2.3.4"}])"),
              QList<QUrl>{QUrl(QStringLiteral("https://de1.api.radio-browser.info"))});
}

TEST_F(DirectoryTest, MirrorsAreTriedInRandomOrder)
{
    DirectoryStandIn list;
    std::vector<std::unique_ptr<DirectoryStandIn>> mirrors;
    for (int i = 0; i < 8; ++i) {
        mirrors.push_back(std::make_unique<DirectoryStandIn>());
        mirrors.back()->stations = {DirectoryStandIn::station(uuid(1), QStringLiteral("One"), QStringLiteral("http://example.org/1"))};
        list.mirrorNames << mirrors.back()->base();
    }
    DirectoryClient::Settings s = settings(list.base() + QStringLiteral("/json/servers"));
    s.shuffle = true;
    DirectoryClient client(catalogue, s);
    // Ten refreshes all starting at the same one of eight mirrors would be chance of 1 in 8^9.
    QSet<QString> firsts;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(refresh(client));
        firsts.insert(client.mirrors().first().toString());
    }
    EXPECT_GT(firsts.size(), 1);
    int asked = 0;
    for (const auto& m : mirrors) asked += m->requests.isEmpty() ? 0 : 1;
    EXPECT_GT(asked, 1);
}

TEST_F(DirectoryTest, AFailingMirrorIsLeftForTheNext)
{
    struct Row {
        const char* label;
        std::function<std::optional<Answer>(const QUrl&)> first;  // how the first mirror fails
        bool refused;                                             // no connection at all
    };
    const auto always = [](Answer a) { return [a](const QUrl&) { return std::optional<Answer>(a); }; };
    const std::vector<Row> rows = {
        {"refuses the connection", {}, true},
        {"answers 500", always({Kind::Normal, 500, "oops"}), false},
        {"answers garbage", always({Kind::Normal, 200, "<html>garbage"}), false},
        {"stalls", always({Kind::Stall, 200, "[{\"stationuuid\":\"x\"}]"}), false},
        {"fails on the second page", [](const QUrl& u) -> std::optional<Answer> {
             if (QUrlQuery(u).queryItemValue(QStringLiteral("offset")) == QLatin1String("2")) return Answer{Kind::Normal, 503, ""};
             return std::nullopt;
         }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        DirectoryStandIn list, bad, good;
        for (DirectoryStandIn* m : {&bad, &good})
            m->stations = {DirectoryStandIn::station(uuid(1), QStringLiteral("One"), QStringLiteral("http://example.org/1")),
                           DirectoryStandIn::station(uuid(2), QStringLiteral("Two"), QStringLiteral("http://example.org/2")),
                           DirectoryStandIn::station(uuid(3), QStringLiteral("Three"), QStringLiteral("http://example.org/3"))};
        bad.special = row.first;
        const QString first = row.refused ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : bad.base();
        list.mirrorNames = {first, good.base()};
        Catalogue c;
        ASSERT_TRUE(c.open(dir.filePath(QString::fromLatin1(row.label) + QStringLiteral(".sqlite"))));
        DirectoryClient client(c, settings(list.base() + QStringLiteral("/json/servers")));
        QString message;
        ASSERT_TRUE(refresh(client, &message)) << message.toStdString();
        EXPECT_EQ(c.directoryCount(), 3);
        EXPECT_EQ(bad.requests.isEmpty(), row.refused);
        EXPECT_FALSE(good.requests.isEmpty());
        EXPECT_TRUE(message.contains(QUrl(good.base()).authority())) << message.toStdString();
    }
    // Every mirror failing: the refresh fails and says so.
    DirectoryStandIn list, bad;
    bad.special = always({Kind::Normal, 500, ""});
    list.mirrorNames = {bad.base(), QStringLiteral("http://127.0.0.1:%1").arg(closedPort())};
    DirectoryClient client(catalogue, settings(list.base() + QStringLiteral("/json/servers")));
    QString message;
    EXPECT_FALSE(refresh(client, &message));
    EXPECT_TRUE(message.contains(QLatin1String("no mirror"))) << message.toStdString();
}

TEST_F(DirectoryTest, ARefreshAddsUpdatesAndRemovesAndKeepsWhatTheUserDid)
{
    DirectoryStandIn list, mirror;
    list.mirrorNames = {mirror.base()};
    mirror.stations = {DirectoryStandIn::station(uuid(1), QStringLiteral("Stays Same"), QStringLiteral("http://example.org/1")),
                       DirectoryStandIn::station(uuid(2), QStringLiteral("Old Name"), QStringLiteral("http://example.org/2")),
                       DirectoryStandIn::station(uuid(3), QStringLiteral("Goes Away"), QStringLiteral("http://example.org/3")),
                       DirectoryStandIn::station(uuid(4), QStringLiteral("Loved One"), QStringLiteral("http://example.org/4"))};
    DirectoryClient client(catalogue, settings(list.base() + QStringLiteral("/json/servers")));
    ASSERT_TRUE(refresh(client));
    ASSERT_EQ(directoryNames(), (QStringList{"Goes Away", "Loved One", "Old Name", "Stays Same"}));
    const QString renamed = catalogue.search(QStringLiteral("old"), 0, 1).value(0).slug;
    ASSERT_TRUE(catalogue.countPlay(renamed));
    ASSERT_TRUE(catalogue.setFavourite(catalogue.search(QStringLiteral("loved"), 0, 1).value(0).slug, true));

    mirror.stations = {DirectoryStandIn::station(uuid(1), QStringLiteral("Stays Same"), QStringLiteral("http://example.org/1")),
                       DirectoryStandIn::station(uuid(2), QStringLiteral("New Name"), QStringLiteral("http://example.org/2b"),
                                                 QStringLiteral("FR"), QStringLiteral("v2")),
                       DirectoryStandIn::station(uuid(5), QStringLiteral("Newcomer"), QStringLiteral("http://example.org/5"))};
    QString message;
    ASSERT_TRUE(refresh(client, &message)) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("1 new, 1 changed, 1 removed"))) << message.toStdString();
    // The favourite stays although the directory no longer has it.
    EXPECT_EQ(directoryNames(), (QStringList{"Loved One", "New Name", "Newcomer", "Stays Same"}));
    const auto changed = catalogue.bySlug(renamed);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->name, QStringLiteral("New Name"));
    EXPECT_EQ(changed->country, QStringLiteral("France"));
    EXPECT_EQ(changed->streamUrl, QStringLiteral("http://example.org/2b"));
    EXPECT_EQ(changed->playCount, 1);
    EXPECT_EQ(catalogue.directoryUuid(renamed), uuid(2));
    // The directory's stations are not the user's own.
    EXPECT_TRUE(catalogue.imported(0, 10).isEmpty());
}

TEST_F(DirectoryTest, AFullPageOfThousandsIsTakenWholeAndTheNextPageAsked)
{
    DirectoryStandIn list, mirror;
    list.mirrorNames = {mirror.base()};
    for (int i = 0; i < 2600; ++i)
        mirror.stations << DirectoryStandIn::station(uuid(100 + i), QStringLiteral("Many %1").arg(i),
                                                     QStringLiteral("http://example.org/many/%1").arg(i));
    DirectoryClient::Settings s = settings(list.base() + QStringLiteral("/json/servers"));
    s.pageSize = 2500;
    s.pageLimits.maxBytes = 4 * 1024 * 1024;
    DirectoryClient client(catalogue, s);
    QString message;
    ASSERT_TRUE(refresh(client, &message)) << message.toStdString();
    EXPECT_EQ(catalogue.directoryCount(), 2600);
    EXPECT_EQ(mirror.requests.size(), 2);
    EXPECT_EQ(catalogue.search(QStringLiteral("many"), 2599, 10).size(), 1);
}

TEST_F(DirectoryTest, TheStationsOfTheLastRefreshAreServedWithoutTheDirectory)
{
    {
        DirectoryStandIn list, mirror;
        list.mirrorNames = {mirror.base()};
        mirror.stations = {DirectoryStandIn::station(uuid(1), QStringLiteral("Kept Radio"), QStringLiteral("http://example.org/k"))};
        DirectoryClient client(catalogue, settings(list.base() + QStringLiteral("/json/servers")));
        ASSERT_TRUE(refresh(client));
    }
    // The stand-in is gone; a second catalogue on the same file, as at the next start.
    Catalogue again;
    ASSERT_TRUE(again.open(dbPath()));
    ListServer server(again);
    const quint16 port = server.listen(0);
    ASSERT_NE(port, 0);
    DirectoryClient client(again, settings(QStringLiteral("http://127.0.0.1:%1/json/servers").arg(closedPort())));
    QString message;
    EXPECT_FALSE(refresh(client, &message));
    EXPECT_TRUE(message.contains(QLatin1String("no mirror"))) << message.toStdString();
    const Fetched page = get(port, QStringLiteral("/country/Germany"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(QLatin1String("Germany - Kept Radio</a>"))) << page.body.toStdString();
    EXPECT_TRUE(get(port, QStringLiteral("/search?q=kept")).body.contains(QLatin1String("Germany - Kept Radio</a>")));
}

TEST_F(DirectoryTest, PlayingADirectoryStationSendsTheClickReportWithoutHoldingTheRedirect)
{
    DirectoryStandIn list, mirror;
    list.mirrorNames = {mirror.base()};
    mirror.stations = {DirectoryStandIn::station(uuid(7), QStringLiteral("Clicked Radio"), QStringLiteral("http://example.org/c"))};
    DirectoryClient client(catalogue, settings(list.base() + QStringLiteral("/json/servers")));
    ASSERT_TRUE(refresh(client));
    ASSERT_TRUE(catalogue.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:1"))));
    ListServer server(catalogue);
    server.routes().setPlayListener([&client](const Station& s) { client.stationPlayed(s); });
    const quint16 port = server.listen(0);
    ASSERT_NE(port, 0);
    // The directory never answers the report: the redirect comes all the same.
    mirror.special = [](const QUrl& u) -> std::optional<Answer> {
        if (u.path().startsWith(QLatin1String("/json/url/"))) return Answer{Kind::Stall, 200, "{\"ok\":true}"};
        return std::nullopt;
    };
    const QString slug = catalogue.search(QStringLiteral("clicked"), 0, 1).value(0).slug;
    const Fetched answer = get(port, QStringLiteral("/streams/") + slug);
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.location, QByteArray("http://example.org/c"));
    const QString report = QStringLiteral("/json/url/") + uuid(7);
    ASSERT_TRUE(waitFor([&]() { return mirror.asked(report); }));
    EXPECT_EQ(mirror.agents.last(), QByteArrayLiteral("velmoria-listserver/" VELMORIA_LISTSERVER_VERSION));
    // A demo channel is none of the directory's business.
    const qsizetype before = mirror.requests.size();
    EXPECT_EQ(get(port, QStringLiteral("/streams/radio1.mp3")).status, 302);
    waitFor([]() { return false; }, 300);
    EXPECT_EQ(mirror.requests.size(), before);
}

TEST_F(DirectoryTest, HostileAnswersChangeNothingAndHostileStationsAreLeftOutOrShownAsText)
{
    DirectoryStandIn list, mirror;
    list.mirrorNames = {mirror.base()};
    const QList<QJsonObject> kept = {
        DirectoryStandIn::station(uuid(1), QStringLiteral("Kept One"), QStringLiteral("http://example.org/1")),
        DirectoryStandIn::station(uuid(2), QStringLiteral("Kept Two"), QStringLiteral("https://radio.example.com:8443/2"), QStringLiteral("FR")),
    };
    const auto withUrl = [](const QString& name, const QString& url) {
        return DirectoryStandIn::station(uuid(9), name, url);
    };
    const auto withField = [](const QString& name, const char* key, const QJsonValue& value) {
        QJsonObject o = DirectoryStandIn::station(uuid(9), name, QStringLiteral("http://example.org/9"));
        o.insert(QLatin1String(key), value);
        return o;
    };
    struct Row {
        const char* label;
        std::optional<Answer> answer;   // the whole station list answered so
        QJsonObject entry;              // else the kept stations and this one
        QString listedAs;               // the link text it shows under, empty when left out
        QString page = {};              // where that link is
        QString why = {};               // what a refused answer is refused for
    };
    const QString hostile = QStringLiteral(R"("><a href="command:restartapp">x</a>)");
    const QString script = QStringLiteral("<script>alert(1)</script>");
    const std::vector<Row> rows = {
        {"malformed JSON", Answer{Kind::Normal, 200, R"([{"stationuuid": "1", "name": )"}, {}, {}, {}, "not JSON"},
        {"not a list", Answer{Kind::Normal, 200, R"({"stations": []})"}, {}, {}, {}, "not a list"},
        {"empty list", Answer{Kind::Normal, 200, "[]"}, {}, {}, {}, "fewer than half of the 2 kept; nothing removed"},
        {"truncated answer", Answer{Kind::Truncated, 200, QJsonDocument(QJsonArray{kept[0], kept[1]}).toJson()}, {}, {}, {}, "closed"},
        {"huge answer", Answer{Kind::Huge, 200, {}}, {}, {}, {}, "larger than 262144 bytes"},
        {"huge Content-Length", Answer{Kind::HugeAnnounced, 200, {}}, {}, {}, {}, "more than 262144"},
        {"stalled answer", Answer{Kind::Stall, 200, QJsonDocument(QJsonArray{kept[0]}).toJson()}, {}, {}, {}, "no answer for 700 ms"},
        {"answer that never ends", Answer{Kind::Trickle, 200, {}}, {}, {}, {}, "not complete after 3000 ms"},
        {"name with a command link", {}, withUrl(hostile, QStringLiteral("http://example.org/h")),
         QStringLiteral("Germany - &quot;&gt;&lt;a href=&quot;command:restartapp&quot;&gt;x&lt;/a&gt;"), QStringLiteral("/country/Germany")},
        {"name with a script", {}, withUrl(script, QStringLiteral("http://example.org/s")),
         QStringLiteral("Germany - &lt;script&gt;alert(1)&lt;/script&gt;"), QStringLiteral("/search?q=script")},
        {"control characters in the name", {}, withUrl(QStringLiteral("Bell\aand\r\nNewline"), QStringLiteral("http://example.org/n")),
         QStringLiteral("Germany - Bell and Newline"), QStringLiteral("/search?q=bell")},
        {"unknown country code", {}, withField(QStringLiteral("Nowhere FM"), "countrycode", QStringLiteral("XX")),
         QStringLiteral("World - Nowhere FM"), QStringLiteral("/country/World")},
        {"hostile country text", {}, withField(QStringLiteral("Far FM"), "countrycode", QStringLiteral("<b>")),
         QStringLiteral("World - Far FM"), QStringLiteral("/country/World")},
        {"country outside the flag table", {}, withField(QStringLiteral("Bissau FM"), "countrycode", QStringLiteral("gw")),
         QStringLiteral("Guinea Bissau - Bissau FM"), QStringLiteral("/country/Guinea%20Bissau")},
        {"a flag table country", {}, withField(QStringLiteral("Thames FM"), "countrycode", QStringLiteral("GB")),
         QStringLiteral("UK - Thames FM"), QStringLiteral("/country/UK")},
        {"upper case hostile tags", {}, withField(QStringLiteral("Tagged FM"), "tags", QStringLiteral(" JAZZ ,<B>Bold</B>")),
         QStringLiteral("Germany - Tagged FM"), QStringLiteral("/tag/%3Cb%3Ebold%3C%2Fb%3E")},
        {"javascript address", {}, withUrl(QStringLiteral("Bad JS"), QStringLiteral("javascript:alert(1)")), {}, {}},
        {"file address", {}, withUrl(QStringLiteral("Bad File"), QStringLiteral("file:///etc/passwd")), {}, {}},
        {"command address", {}, withUrl(QStringLiteral("Bad Command"), QStringLiteral("command:restartapp")), {}, {}},
        {"stream address", {}, withUrl(QStringLiteral("Bad Stream"), QStringLiteral("stream:radio1.mp3")), {}, {}},
        {"CR LF in the address", {}, withUrl(QStringLiteral("Bad CRLF"), QStringLiteral("http://example.org/a\r\nSet-Cookie: x=1")), {}, {}},
        {"loopback", {}, withUrl(QStringLiteral("Bad Loop"), QStringLiteral("http://127.0.0.1:8000/")), {}, {}},
        {"loopback 127/8", {}, withUrl(QStringLiteral("Bad Loop8"), QStringLiteral("http://127.45.6.7/")), {}, {}},
        {"IPv6 loopback", {}, withUrl(QStringLiteral("Bad Loop6"), QStringLiteral("http://[::1]:8000/")), {}, {}},
        {"10/8", {}, withUrl(QStringLiteral("Bad Ten"), QStringLiteral("http://10.1.2.3/")), {}, {}},
        {"172.16/12", {}, withUrl(QStringLiteral("Bad OneSeventyTwo"), QStringLiteral("http://172.31.0.1/")), {}, {}},
        {"192.168/16", {}, withUrl(QStringLiteral("Bad Home"), QStringLiteral("http://192.168.1.1/")), {}, {}},
        {"link-local", {}, withUrl(QStringLiteral("Bad Metadata"), QStringLiteral("http://169.254.169.254/latest")), {}, {}},
        {"CGNAT", {}, withUrl(QStringLiteral("Bad Shared"), QStringLiteral("http://100.64.0.1/")), {}, {}},
        {"any address", {}, withUrl(QStringLiteral("Bad Zero"), QStringLiteral("http://0.0.0.0/")), {}, {}},
        {"unique local IPv6", {}, withUrl(QStringLiteral("Bad ULA"), QStringLiteral("http://[fd12:3456::1]/")), {}, {}},
        {"link-local IPv6", {}, withUrl(QStringLiteral("Bad LL6"), QStringLiteral("http://[fe80::1]/")), {}, {}},
        {"mapped private IPv4", {}, withUrl(QStringLiteral("Bad Mapped"), QStringLiteral("http://[::ffff:10.0.0.1]/")), {}, {}},
        {"bare name", {}, withUrl(QStringLiteral("Bad Bare"), QStringLiteral("http://router/")), {}, {}},
        {"localhost", {}, withUrl(QStringLiteral("Bad Localhost"), QStringLiteral("http://localhost:8000/")), {}, {}},
        {"local name", {}, withUrl(QStringLiteral("Bad Mdns"), QStringLiteral("http://printer.local/")), {}, {}},
        {"numeric host", {}, withUrl(QStringLiteral("Bad Number"), QStringLiteral("http://2130706433/")), {}, {}},
        {"resolved to a private address", {}, withField(QStringLiteral("Bad Resolved"), "url_resolved", QStringLiteral("http://10.0.0.7/s")), {}, {}},
        {"overlong address", {}, withUrl(QStringLiteral("Bad Long"), QStringLiteral("http://example.org/") + QString(3000, u'a')), {}, {}},
        {"no station id", {}, withField(QStringLiteral("Bad Id"), "stationuuid", QStringLiteral("../../x")), {}, {}},
    };
    DirectoryClient client(catalogue, settings(list.base() + QStringLiteral("/json/servers")));
    ListServer server(catalogue);
    const quint16 port = server.listen(0);
    ASSERT_NE(port, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        mirror.special = nullptr;
        mirror.stations = kept;
        ASSERT_TRUE(refresh(client));
        ASSERT_EQ(directoryNames(), (QStringList{"Kept One", "Kept Two"}));
        QString message;
        if (row.answer) {
            const Answer answer = *row.answer;
            mirror.special = [answer](const QUrl& u) -> std::optional<Answer> {
                if (u.path() == QLatin1String("/json/stations")) return answer;
                return std::nullopt;
            };
            EXPECT_FALSE(refresh(client, &message));
            EXPECT_TRUE(message.contains(row.why)) << message.toStdString();
            EXPECT_EQ(directoryNames(), (QStringList{"Kept One", "Kept Two"}));
            continue;
        }
        mirror.stations = kept + QList<QJsonObject>{row.entry};
        ASSERT_TRUE(refresh(client, &message)) << message.toStdString();
        const QStringList names = directoryNames();
        EXPECT_EQ(names.size(), row.listedAs.isEmpty() ? 2 : 3) << names.join(u'|').toStdString();
        for (const QString& n : names)
            for (const QChar c : n) EXPECT_FALSE(c.unicode() < 0x20) << n.toStdString();
        if (row.listedAs.isEmpty()) {
            EXPECT_TRUE(message.contains(QLatin1String("1 left out"))) << message.toStdString();
            continue;
        }
        const Fetched page = get(port, row.page);
        EXPECT_EQ(page.status, 200);
        // The link's text, the flag's element taken out.
        QStringList texts;
        for (auto it = QRegularExpression(QStringLiteral("<a href=\"stream:[^\"]*\">(?:<i class=\"f [a-z]+\"></i>)?(.*?)</a>"))
                           .globalMatch(page.body);
             it.hasNext();)
            texts << it.next().captured(1);
        EXPECT_TRUE(texts.contains(row.listedAs)) << texts.join(u'|').toStdString();
        // Nothing but the footer's commands, no script element.
        QStringList commands;
        for (auto it = QRegularExpression(QStringLiteral("href=\"command:([^\"]*)\"")).globalMatch(page.body); it.hasNext();)
            commands << it.next().captured(1);
        EXPECT_EQ(commands, (QStringList{QStringLiteral("reloadstreamlist"), QStringLiteral("setproxy")}));
        EXPECT_FALSE(page.body.contains(QLatin1String("<script")));
    }
}

TEST_F(DirectoryTest, AnOlderCatalogueIsMigratedAndKeepsItsStations)
{
    // A catalogue as the first schema made it, with one station of the user.
    const QString path = dir.filePath(QStringLiteral("old.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {"CREATE TABLE stations (id INTEGER PRIMARY KEY, slug TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
                                " country TEXT NOT NULL, tags TEXT NOT NULL DEFAULT '', codec TEXT NOT NULL DEFAULT '',"
                                " bitrate INTEGER NOT NULL DEFAULT 0, homepage TEXT NOT NULL DEFAULT '',"
                                " stream_url TEXT NOT NULL UNIQUE, source TEXT NOT NULL, health TEXT NOT NULL DEFAULT '',"
                                " favourite INTEGER NOT NULL DEFAULT 0, play_count INTEGER NOT NULL DEFAULT 0,"
                                " last_played TEXT NOT NULL DEFAULT '')",
                                "CREATE INDEX stations_country ON stations(country)",
                                "CREATE VIRTUAL TABLE stations_fts USING fts5(name, country, tags, content='stations', content_rowid='id')",
                                "CREATE TRIGGER stations_ai AFTER INSERT ON stations BEGIN INSERT INTO stations_fts(rowid, name, country, tags)"
                                " VALUES (new.id, new.name, new.country, new.tags); END",
                                "CREATE TRIGGER stations_ad AFTER DELETE ON stations BEGIN INSERT INTO stations_fts(stations_fts, rowid, name,"
                                " country, tags) VALUES ('delete', old.id, old.name, old.country, old.tags); END",
                                "CREATE TRIGGER stations_au AFTER UPDATE OF name, country, tags ON stations BEGIN INSERT INTO"
                                " stations_fts(stations_fts, rowid, name, country, tags) VALUES ('delete', old.id, old.name, old.country,"
                                " old.tags); INSERT INTO stations_fts(rowid, name, country, tags) VALUES (new.id, new.name, new.country,"
                                " new.tags); END",
                                "INSERT INTO stations (slug, name, country, stream_url, source, favourite)"
                                " VALUES ('mine', 'Mine', 'UK', 'http://example.org/mine', 'playlist:a.m3u', 1)",
                                "PRAGMA user_version = 1"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    Catalogue c;
    ASSERT_TRUE(c.open(path)) << c.error().toStdString();
    const auto mine = c.bySlug(QStringLiteral("mine"));
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->favourite);
    EXPECT_TRUE(c.directoryUuid(QStringLiteral("mine")).isEmpty());
    Station s;
    s.name = QStringLiteral("From The Directory");
    s.country = QStringLiteral("USA");
    s.streamUrl = QStringLiteral("http://example.org/d");
    int added = 0;
    ASSERT_TRUE(c.putDirectory({{uuid(1), QStringLiteral("v1"), s}}, &added));
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(c.setDirectoryState(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(c.directoryState(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(c.stationCount(), 2);
    // The old station is still found, the new one too.
    EXPECT_EQ(c.search(QStringLiteral("mine"), 0, 5).size(), 1);
    EXPECT_EQ(c.search(QStringLiteral("directory"), 0, 5).size(), 1);
}

} // namespace

namespace {

// The program itself: `serve` takes the directory's stations from the server list it is
// given, keeps them for a start without it, and asks nothing with --offline.
class ServeProgram {
public:
    explicit ServeProgram(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELMORIA_DIRECTORY"));
        env.remove(QStringLiteral("VELMORIA_TEST_RUN"));
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this]() { m_err += m_process.readAllStandardError(); });
        m_process.start(QStringLiteral(VELMORIA_LISTSERVER_BINARY), args);
    }
    ~ServeProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    bool started() { return m_process.waitForReadyRead(10000) && m_process.readAllStandardOutput().contains("streamlist11.htm"); }
    QString err() const { return QString::fromUtf8(m_err); }

private:
    QProcess m_process;
    QByteArray m_err;
};

TEST_F(DirectoryTest, ServeUsesTheDirectoryAndStartsFromItsCacheWithoutIt)
{
    DirectoryStandIn list, mirror;
    list.mirrorNames = {mirror.base()};
    mirror.stations = {DirectoryStandIn::station(uuid(3), QStringLiteral("Served Radio"), QStringLiteral("http://example.org/served"))};
    const QString db = dir.filePath(QStringLiteral("serve.sqlite"));
    const auto args = [&](quint16 port, const QStringList& more) {
        return QStringList{QStringLiteral("serve"), QStringLiteral("--port"), QString::number(port), QStringLiteral("--db"), db} + more;
    };
    const auto listed = [&](quint16 port) {
        return get(port, QStringLiteral("/country/Germany")).body.contains(QLatin1String("Germany - Served Radio</a>"));
    };
    {
        const quint16 port = closedPort();
        ServeProgram serve(args(port, {QStringLiteral("--directory-servers"), list.base() + QStringLiteral("/json/servers")}));
        ASSERT_TRUE(serve.started());
        ASSERT_TRUE(waitFor([&]() { return serve.err().contains(QLatin1String("directory: 1 stations")); })) << serve.err().toStdString();
        EXPECT_TRUE(listed(port));
        const QString slug = QStringLiteral("served-radio");
        EXPECT_EQ(get(port, QStringLiteral("/streams/") + slug).status, 302);
        EXPECT_TRUE(waitFor([&]() { return mirror.asked(QStringLiteral("/json/url/") + uuid(3)); }));
    }
    {
        // A day later (the refresh is due again) no mirror answers: one line, and the
        // stations of the last time.
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("age"));
        probe.setDatabaseName(db);
        ASSERT_TRUE(probe.open());
        QSqlQuery q(probe);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE directory_state SET value = '2000-01-01T00:00:00Z' WHERE key = 'last-refresh'")));
        EXPECT_EQ(q.numRowsAffected(), 1);
        q.finish();
        probe.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("age"));
    {
        const quint16 port = closedPort();
        ServeProgram serve(args(port, {QStringLiteral("--directory-servers"), QStringLiteral("http://127.0.0.1:%1/json/servers").arg(closedPort())}));
        ASSERT_TRUE(serve.started());
        ASSERT_TRUE(waitFor([&]() { return serve.err().contains(QLatin1String("serving the stations kept")); })) << serve.err().toStdString();
        EXPECT_EQ(serve.err().count(u'\n'), 1) << serve.err().toStdString();
        EXPECT_TRUE(listed(port));
    }
    {
        const qsizetype asked = list.requests.size() + mirror.requests.size();
        const quint16 port = closedPort();
        ServeProgram serve(args(port, {QStringLiteral("--offline"), QStringLiteral("--directory-servers"), list.base() + QStringLiteral("/json/servers")}));
        ASSERT_TRUE(serve.started());
        EXPECT_TRUE(listed(port));
        // Past the moment the first refresh would have started.
        waitFor([]() { return false; }, 4000);
        EXPECT_EQ(list.requests.size() + mirror.requests.size(), asked);
        EXPECT_TRUE(serve.err().isEmpty()) << serve.err().toStdString();
    }
}

} // namespace
