// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class IRegistry;
class ISystemPaths;
class IShell;
class IFileVersionReader;
class ISingleInstance;
class IMessageBox;
class IResources;
class IMediaPlayerFactory;
class IWebBrowserFactory;
class IUrlCache;
class IFirewallPolicy;
class IFileSystem;
class IUrlHistory;
class ITrayIcon;
class INetworkProxy;
class ICountryData;
class INotifications;

// The platform services the player's modules reach, handed in as one bundle.
struct PlayerPlatform {
    IRegistry& registry;
    ISystemPaths& paths;
    IShell& shell;
    IFileVersionReader& versions;
    ISingleInstance& instance;
    IMessageBox& box;
    IResources& resources;
    IMediaPlayerFactory& media;
    IWebBrowserFactory& browsers;
    IUrlCache& urlCache;
    IFirewallPolicy& firewall;
    IFileSystem& files;
    IUrlHistory& history;
    ITrayIcon& tray;
    INetworkProxy& proxy;
    ICountryData& countries;
    INotifications* notifications = nullptr;   // none: no notifications
};
