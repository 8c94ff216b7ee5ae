// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/app/LinuxPlatform.h"

#include "platform/linux/net/ApplicationProxy.h"
#include "platform/linux/net/DiskUrlCache.h"
#include "platform/linux/firewall/HiveFirewallPolicy.h"
#include "platform/linux/core/HiveRegistry.h"
#include "platform/linux/core/LinuxFileVersionReader.h"
#include "platform/linux/core/LinuxShell.h"
#include "platform/linux/core/LinuxSystemPaths.h"
#include "platform/linux/core/LockFileSingleInstance.h"
#include "platform/linux/mediaplayer/MediaPlayerLoader.h"
#include "platform/linux/core/QtMessageBox.h"
#include "platform/linux/core/QtResources.h"
#include "platform/linux/core/QtTrayIcon.h"
#include "platform/linux/core/SystemCountryData.h"
#include "platform/linux/core/DBusNotifications.h"
#include "platform/linux/browser/WebEngineBrowserFactory.h"
#include "player/core/AppGlobals.h"
#include "player/helpers/modPATH.h"
#include "platform/linux/core/LinuxFileSystem.h"
#include "platform/linux/browser/ProfileUrlHistory.h"
#include "player/shell/modMAIN.h"

struct LinuxPlatform::Services {
    LinuxSystemPaths paths;
    std::unique_ptr<HiveRegistry> registry = HiveRegistry::fromEnvironment();
    LinuxShell shell;
    LinuxFileVersionReader versions;
    LockFileSingleInstance instance;
    QtMessageBox box;
    QtResources resources;
    // The stored proxy is in force before the web engine's profile starts, which takes
    // the proxy it finds then into its first requests.
    ApplicationProxy proxy;
    bool storedProxyInForce = [this] {
        AppGlobals scratch;
        modMAIN::ProxyLoad(*registry, proxy, scratch);
        return true;
    }();
    // The component takes the user's proxy from the same registry the dialog writes.
    MediaPlayerLoader media{modPATH::SystemFolder(paths), registry.get()};
    // The browser's disk cache and cookies live in the internet cache and cookie folders.
    WebEngineBrowserFactory browsers{modPATH::AppFolder(paths) + modPATH::ExeBaseName(paths) + QStringLiteral(".rcc"),
                                     modPATH::SpecialFolder(paths, 32) + QStringLiteral("Content.IE5"),
                                     modPATH::SpecialFolder(paths, 33)};
    DiskUrlCache urlCache{modPATH::SpecialFolder(paths, 32) + QStringLiteral("Downloads")};
    HiveFirewallPolicy firewall{*registry};
    LinuxFileSystem files;
    ProfileUrlHistory history{browsers};
    QtTrayIcon tray;
    SystemCountryData countries;
    DBusNotifications notifications;
};

LinuxPlatform::LinuxPlatform() : m_services(std::make_unique<Services>())
{
    Services& s = *m_services;
    s.proxy.setChanged([&s] { s.browsers.proxyChanged(); });
    m_platform.reset(new PlayerPlatform{*s.registry, s.paths, s.shell, s.versions, s.instance, s.box, s.resources,
                                        s.media, s.browsers, s.urlCache, s.firewall, s.files, s.history, s.tray, s.proxy,
                                        s.countries, &s.notifications});
}

LinuxPlatform::~LinuxPlatform() = default;

void LinuxPlatform::preloadMedia() { m_services->media.preload(); }

PlayerPlatform& LinuxPlatform::platform() { return *m_platform; }
