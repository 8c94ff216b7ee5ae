// SPDX-License-Identifier: GPL-3.0-or-later
// velmoria-listserver: the channel list server of the player.
//   velmoria-listserver serve [--port N] [--db FILE] [--demo-world HOST:PORT] [--no-health-check]
//                             [--offline] [--directory-servers URL]
//   velmoria-listserver import [--db FILE] [--country NAME] FILE...
//   velmoria-listserver export [--db FILE] [--demo-world HOST:PORT] DIR
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/HealthChecker.h"
#include "listserver/server/Importer.h"
#include "listserver/server/ListServer.h"
#include "listserver/server/directory/DirectoryClient.h"
#include "listserver/server/SocketActivation.h"
#include "listserver/server/StaticExport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <memory>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

quint16 defaultPort()
{
    const QString endpoint = QStringLiteral(VELMORIA_DEFAULT_LIST_SERVER);
    return static_cast<quint16>(endpoint.section(u':', -1).toUInt());
}

QString defaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/velmoria/catalogue.sqlite");
}

bool openCatalogue(Catalogue& catalogue, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool ok = catalogue.open(path);
    if (!catalogue.notice().isEmpty()) err() << "velmoria-listserver: " << catalogue.notice() << Qt::endl;
    if (!ok) err() << "velmoria-listserver: " << catalogue.error() << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmoria-listserver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The channel list server of Velmoria."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve, import or export"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (serve)."), QStringLiteral("N"),
                                  QString::number(defaultPort()));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Catalogue file."), QStringLiteral("FILE"), defaultDatabase());
    const QCommandLineOption world(QStringLiteral("demo-world"), QStringLiteral("host:port of the demo channels' server (serve)."),
                                   QStringLiteral("HOST:PORT"),
                                   qEnvironmentVariable("VELMORIA_DEMO_WORLD", QStringLiteral("127.0.0.1:18313")));
    const QCommandLineOption country(QStringLiteral("country"), QStringLiteral("Country of stations that name none (import)."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption noCheck(QStringLiteral("no-health-check"),
                                     QStringLiteral("Do not look at the stations in the background (serve)."));
    const QCommandLineOption offline(QStringLiteral("offline"),
                                     QStringLiteral("Serve without the radio directory: its stations as last fetched (serve)."));
    const QCommandLineOption servers(QStringLiteral("directory-servers"),
                                     QStringLiteral("Address of the directory's server list instead of the DNS lookup (serve)."),
                                     QStringLiteral("URL"), qEnvironmentVariable("VELMORIA_DIRECTORY_SERVERS"));
    parser.addOptions({port, db, world, country, noCheck, offline, servers});
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);

    Catalogue catalogue;
    if (command == QLatin1String("import")) {
        if (args.size() < 2) {
            err() << "velmoria-listserver: import needs at least one playlist file" << Qt::endl;
            return 2;
        }
        if (!openCatalogue(catalogue, parser.value(db))) return 1;
        Importer importer(catalogue);
        const bool ok = importer.importFiles(args.mid(1), parser.value(country));
        for (const QString& line : importer.messages()) err() << line << Qt::endl;
        return ok ? 0 : 1;
    }
    if (command == QLatin1String("export")) {
        if (args.size() != 2) {
            err() << "velmoria-listserver: export needs one folder" << Qt::endl;
            return 2;
        }
        if (!openCatalogue(catalogue, parser.value(db))) return 1;
        if (!catalogue.putBuiltIn(DemoStations::stations(parser.value(world))))
            err() << "velmoria-listserver: the demo channels could not be put in: " << catalogue.error() << Qt::endl;
        StaticExport site(catalogue);
        const bool ok = site.write(args.at(1));
        for (const QString& line : site.notes()) err() << "velmoria-listserver: " << line << Qt::endl;
        if (!ok) {
            err() << "velmoria-listserver: " << site.error() << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << site.pageCount() << " files and " << site.streamCount() << " stream entries in "
                            << QFileInfo(args.at(1)).absoluteFilePath() << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("serve")) {
        bool portOk = false;
        const uint wanted = parser.value(port).toUInt(&portOk);
        if (!portOk || wanted == 0 || wanted > 65535) {
            err() << "velmoria-listserver: not a port: " << parser.value(port) << Qt::endl;
            return 2;
        }
        if (!openCatalogue(catalogue, parser.value(db))) return 1;
        if (!catalogue.putBuiltIn(DemoStations::stations(parser.value(world))))
            err() << "velmoria-listserver: the demo channels could not be put in: " << catalogue.error() << Qt::endl;
        ListServer server(catalogue);
        // Started by a socket unit: serve the socket systemd listens on, else listen here.
        const auto handed = SocketActivation::listeningSocket();
        const quint16 listening = handed ? server.adopt(*handed) : server.listen(static_cast<quint16>(wanted));
        if (listening == 0) {
            err() << "velmoria-listserver: cannot listen on 127.0.0.1:" << wanted << Qt::endl;
            return 1;
        }
        HealthChecker checker(catalogue);
        if (!parser.isSet(noCheck)) {
            server.setHealthChecker(&checker);
            checker.start();
        }
        QTextStream(stdout) << "http://127.0.0.1:" << listening << "/streams/streamlist11.htm" << Qt::endl;
        // VELMORIA_DIRECTORY=off does what --offline does; under the tests (VELMORIA_TEST_RUN)
        // only a server list given by them is asked, never the real directory.
        const bool underTest = qEnvironmentVariableIsSet("VELMORIA_TEST_RUN") && parser.value(servers).isEmpty();
        std::unique_ptr<DirectoryClient> directory;
        if (!parser.isSet(offline) && !underTest && qEnvironmentVariable("VELMORIA_DIRECTORY") != QLatin1String("off")) {
            DirectoryClient::Settings settings;
            settings.serverList = QUrl(parser.value(servers), QUrl::StrictMode);
            const QString scheme = settings.serverList.scheme();
            if (!parser.value(servers).isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
                err() << "velmoria-listserver: not an http or https address: " << parser.value(servers) << Qt::endl;
                return 2;
            }
            directory = std::make_unique<DirectoryClient>(catalogue, settings);
            server.routes().setPlayListener([client = directory.get()](const Station& s) { client->stationPlayed(s); });
            QObject::connect(directory.get(), &DirectoryClient::refreshed, [](bool ok, const QString& message) {
                err() << "velmoria-listserver: " << message
                      << (ok ? "" : "; serving the stations kept from the last time") << Qt::endl;
            });
            directory->start();
        }
        return app.exec();
    }
    parser.showHelp(2);
}
