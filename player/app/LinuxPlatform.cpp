#include "LinuxPlatform.h"

#include "DiskUrlCache.h"
#include "HiveFirewallPolicy.h"
#include "HiveRegistry.h"
#include "LinuxFileVersionReader.h"
#include "LinuxShell.h"
#include "LinuxSystemPaths.h"
#include "LockFileSingleInstance.h"
#include "MediaPlayerLoader.h"
#include "QtMessageBox.h"
#include "QtResources.h"
#include "WebEngineBrowserFactory.h"
#include "modPATH.h"

struct LinuxPlatform::Services {
    LinuxSystemPaths paths;
    std::unique_ptr<HiveRegistry> registry = HiveRegistry::fromEnvironment();
    LinuxShell shell;
    LinuxFileVersionReader versions;
    LockFileSingleInstance instance;
    QtMessageBox box;
    QtResources resources;
    MediaPlayerLoader media{modPATH::SystemFolder(paths)};
    // The browser's disk cache and cookies live in the internet cache and cookie folders.
    WebEngineBrowserFactory browsers{modPATH::SpecialFolder(paths, 32) + QStringLiteral("Content.IE5"),
                                     modPATH::SpecialFolder(paths, 33)};
    DiskUrlCache urlCache{modPATH::SpecialFolder(paths, 32) + QStringLiteral("Downloads")};
    HiveFirewallPolicy firewall{*registry};
};

LinuxPlatform::LinuxPlatform() : m_services(std::make_unique<Services>())
{
    Services& s = *m_services;
    m_platform.reset(new PlayerPlatform{*s.registry, s.paths, s.shell, s.versions, s.instance, s.box, s.resources,
                                        s.media, s.browsers, s.urlCache, s.firewall});
}

LinuxPlatform::~LinuxPlatform() = default;

PlayerPlatform& LinuxPlatform::platform() { return *m_platform; }
