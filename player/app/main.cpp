// SPDX-License-Identifier: GPL-3.0-or-later
// The player's process: the platform's real services, then the system's entry routine.
#include "controls/ControlAccessibility.h"
#include "player/app/LinuxPlatform.h"
#include "player/app/ProcessSetup.h"
#include "player/mpris/MainWindowMprisHost.h"
#include "player/mpris/MprisPlayer.h"
#include "player/mpris/MprisService.h"
#include "player/inhibit/PlaybackInhibitor.h"
#include "player/inhibit/SessionInhibitor.h"
#include "player/playback/PlaybackObservers.h"
#include "player/mpris/RecordAdaptor.h"
#include "player/core/AppGlobals.h"
#include "player/shell/StartUp.h"
#include "player/shell/frmMAIN.h"
#include "platform/linux/core/TerminationSignal.h"

#include <QApplication>
#include <QSessionManager>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Chromium refuses to run its sandbox for root. We do not turn it off on our own: root
// must ask for that, as the engine documents.
bool sandboxRefusedForRoot()
{
    if (::geteuid() != 0) return false;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
    return !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(QStringLiteral("--no-sandbox"));
}

}

int main(int argc, char** argv)
{
    // The argument text as one line, before Qt takes its own options out of argv.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString argumentText = args.join(QLatin1Char(' '));

    // Made only after the switches, but it must outlive every window and browser.
    std::optional<QApplication> app;

    // Nothing of the window system, the web engine or the media component exists yet: a
    // second instance and the installer's switches end here, with or without a display.
    LinuxPlatform services;
    AppGlobals globals;
    StartUp startUp(services.platform(), globals);
    if (const auto status = startUp.Admit(argumentText)) return *status;
    // This is the one instance: the component links while the window system comes up.
    services.preloadMedia();

    if (sandboxRefusedForRoot()) {
        std::fputs("velmoria: the web engine cannot run its sandbox as root; run as a normal user, "
                   "or set QTWEBENGINE_DISABLE_SANDBOX=1 to run without it\n", stderr);
        return 1;
    }

    const RenderPath::Early render = ProcessSetup::beforeApplication();
    app.emplace(argc, argv);
    ProcessSetup::beforeWindows(render);
    QApplication::setApplicationName(QStringLiteral("Velmoria - Rare KLX Player"));
    QApplication::setQuitOnLastWindowClosed(false);
    ControlAccessibility::install();

    // The session ending and a stop request close the window the normal way.
    const auto closeRequested = [&startUp] {
        if (frmMAIN* window = startUp.window()) window->Close(CloseRequest::User);
        else QCoreApplication::quit();
    };
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::requested, closeRequested);
    QObject::connect(&*app, &QGuiApplication::commitDataRequest, [closeRequested](QSessionManager&) { closeRequested(); });

    if (const auto status = startUp.Open()) return *status;

    // The desktop's media controls follow the playback; without a session bus, nothing.
    frmMAIN& window = *startUp.window();
    MainWindowMprisHost mprisHost(window, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                              + QStringLiteral("/velmoria/mpris"));
    MprisService mpris(mprisHost);
    // While a stream plays the session does not suspend or idle; the lock names the
    // channel, else the address opened by hand.
    const std::unique_ptr<SessionInhibitor> inhibitor(SessionInhibitor::forEnvironment());
    PlaybackInhibitor awake(*inhibitor, [&mprisHost] {
        const QString channel = mprisHost.channel();
        return channel.isEmpty() ? mprisHost.openedAddress() : channel;
    });
    PlaybackObservers observers{&mpris.player(), &awake};
    window.playback.setObserver(&observers);
    QObject::connect(&window.sleepTimer, &SleepTimer::changed, &mpris.player(), &MprisPlayer::sleepTimerChanged);
    new RecordAdaptor(mpris, *window.recordMenu);
    mpris.start();
    const int status = QApplication::exec();
    window.playback.setObserver(nullptr);
    return status;
}
