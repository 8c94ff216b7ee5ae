// The player's process: the platform's real services, then the system's entry routine.
#include "AppGlobals.h"
#include "DiskUrlCache.h"
#include "HiveFirewallPolicy.h"
#include "HiveRegistry.h"
#include "LinuxFileVersionReader.h"
#include "LinuxShell.h"
#include "LinuxSystemPaths.h"
#include "LockFileSingleInstance.h"
#include "MediaPlayerLoader.h"
#include "PlayerPlatform.h"
#include "QtMessageBox.h"
#include "QtResources.h"
#include "StartUp.h"
#include "WebEngineBrowser.h"
#include "WebEngineBrowserFactory.h"
#include "modPATH.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

int main(int argc, char** argv)
{
    // The argument text as one line, before Qt takes its own options out of argv.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString argumentText = args.join(QLatin1Char(' '));

    WebEngineBrowser::registerSchemes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmoria - Rare KLX Player"));
    QApplication::setQuitOnLastWindowClosed(false);

    LinuxSystemPaths paths;
    auto registry = HiveRegistry::fromEnvironment();
    LinuxShell shell;
    LinuxFileVersionReader versions;
    LockFileSingleInstance instance;
    QtMessageBox box;
    QtResources resources;
    MediaPlayerLoader media(modPATH::SystemFolder(paths));
    const QString internetCache = modPATH::SpecialFolder(paths, 32);
    const QString cookies = modPATH::SpecialFolder(paths, 33);
    WebEngineBrowserFactory browsers(internetCache + QStringLiteral("Content.IE5"), cookies);
    DiskUrlCache urlCache(internetCache + QStringLiteral("Downloads"));
    HiveFirewallPolicy firewall(*registry);

    PlayerPlatform platform{*registry, paths, shell, versions, instance, box, resources, media, browsers, urlCache, firewall};
    AppGlobals globals;
    StartUp startUp(platform, globals);
    if (const auto status = startUp.Main(argumentText)) return *status;
    return QApplication::exec();
}
