// The player's process: the platform's real services, then the system's entry routine.
#include "AppGlobals.h"
#include "LinuxPlatform.h"
#include "StartUp.h"
#include "WebEngineBrowser.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStringList>

int main(int argc, char** argv)
{
    // The argument text as one line, before Qt takes its own options out of argv.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString argumentText = args.join(QLatin1Char(' '));

    // The web engine describes its set-up at every start; a user has no use for it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The engine's own diagnostics (GPU fallbacks and the like) are not for the user's
    // terminal; a user who sets the engine's flags keeps them as set.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3");
    WebEngineBrowser::registerSchemes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmoria - Rare KLX Player"));
    QApplication::setQuitOnLastWindowClosed(false);

    LinuxPlatform services;
    AppGlobals globals;
    StartUp startUp(services.platform(), globals);
    if (const auto status = startUp.Main(argumentText)) return *status;
    return QApplication::exec();
}
