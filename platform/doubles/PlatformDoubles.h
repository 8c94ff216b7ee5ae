// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform services that tests take as plain doubles, and the bundle built from them
// with the few services a test chooses for itself (registry, media, browsers, cache, files).
#include "platform/IMediaPlayer.h"
#include "platform/IWebBrowser.h"
#include "platform/doubles/FakeCountryData.h"
#include "platform/doubles/FakeFileVersionReader.h"
#include "platform/doubles/FakeFirewallPolicy.h"
#include "platform/doubles/FakeMessageBox.h"
#include "platform/doubles/FakeNetworkProxy.h"
#include "platform/doubles/FakeResources.h"
#include "platform/doubles/FakeShell.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeTrayIcon.h"
#include "platform/doubles/FakeUrlHistory.h"
#include "player/core/PlayerPlatform.h"

// Factories for code that must run without a player or a browser.
class NoMedia : public IMediaPlayerFactory {
public:
    IMediaPlayer* create(QWidget*) override { return nullptr; }
    QString versionInfo() override { return QStringLiteral("0"); }
};
class NoBrowsers : public IWebBrowserFactory {
public:
    IWebBrowser* create(QWidget*) override { return nullptr; }
    bool clearHttpCache() override { return false; }
};

struct PlatformDoubles {
    FakeSystemPaths paths;
    FakeShell shell;
    FakeFileVersionReader versions;
    FakeSingleInstance instance;
    FakeMessageBox box;
    FakeResources resources;
    FakeFirewallPolicy firewall;
    FakeUrlHistory history;
    FakeTrayIcon tray;
    FakeNetworkProxy proxy;
    FakeCountryData countries;

    PlayerPlatform with(IRegistry& registry, IMediaPlayerFactory& media, IWebBrowserFactory& browsers,
                        IUrlCache& urlCache, IFileSystem& files)
    {
        return PlayerPlatform{registry, paths,    shell, versions, instance, box,   resources, media,
                              browsers, urlCache, firewall, files, history, tray, proxy, countries};
    }
};
