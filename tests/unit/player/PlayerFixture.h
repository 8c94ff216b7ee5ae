// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window with every platform service a double: what the modules do can be
// read off the doubles' records.
#include "player/core/AppGlobals.h"
#include "platform/doubles/PlatformDoubles.h"
#include "platform/doubles/FakeFileVersionReader.h"
#include "platform/doubles/FakeFirewallPolicy.h"
#include "platform/doubles/FakeMediaPlayer.h"
#include "platform/doubles/FakeMessageBox.h"
#include "platform/doubles/FakeNetworkProxy.h"
#include "platform/doubles/FakeRegistry.h"
#include "platform/doubles/FakeResources.h"
#include "platform/doubles/FakeShell.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeTrayIcon.h"
#include "platform/doubles/FakeUrlCache.h"
#include "platform/doubles/FakeWebBrowser.h"
#include "player/core/PlayerPlatform.h"
#include "player/shell/frmMAIN.h"
#include "platform/doubles/FakeFileSystem.h"
#include "platform/doubles/FakeUrlHistory.h"

#include <QList>
#include <gtest/gtest.h>

// Hands out doubles and keeps a pointer to each for the test; the window owns them.
class FakeMediaPlayerFactory : public IMediaPlayerFactory {
public:
    FakeMediaPlayer* last = nullptr;
    QString version = QStringLiteral("12.0.2.0");
    IMediaPlayer* create(QWidget*) override { return last = new FakeMediaPlayer; }
    QString versionInfo() override { return version; }
};

class FakeWebBrowserFactory : public IWebBrowserFactory {
public:
    QList<FakeWebBrowser*> made;
    QStringList* log = nullptr;   // "browser cache clear", when given
    int cacheClears = 0;
    IWebBrowser* create(QWidget*) override
    {
        made.append(new FakeWebBrowser);
        return made.last();
    }
    bool clearHttpCache() override
    {
        ++cacheClears;
        if (log) log->append(QStringLiteral("browser cache clear"));
        return !made.isEmpty();
    }
};

// Doubles that also note their calls (reads, writes, key deletions, cache removals) in a
// log shared with the test, so order shows.
class LoggingRegistry : public FakeRegistry {
public:
    QStringList* log = nullptr;
    std::optional<RegValue> readValue(RegRoot root, const QString& key, const QString& name) override
    {
        if (log) log->append(QStringLiteral("read ") + key + QLatin1Char('\\') + name);
        return FakeRegistry::readValue(root, key, name);
    }
    bool writeValue(RegRoot root, const QString& key, const QString& name, const RegValue& value) override
    {
        if (log) log->append(QStringLiteral("write ") + key + QLatin1Char('\\') + name);
        return FakeRegistry::writeValue(root, key, name, value);
    }
    bool deleteKey(RegRoot root, const QString& key) override
    {
        if (log) log->append(QStringLiteral("deletekey ") + key);
        return FakeRegistry::deleteKey(root, key);
    }
};

class LoggingUrlCache : public FakeUrlCache {
public:
    QStringList* log = nullptr;
    bool deleteEntry(const QString& address) override
    {
        if (log) log->append(QStringLiteral("cache ") + address);
        return FakeUrlCache::deleteEntry(address);
    }
};

class PlayerFixture : public ::testing::Test, protected PlatformDoubles {
protected:
    LoggingRegistry registry;
    FakeMediaPlayerFactory media;
    FakeWebBrowserFactory browsers;
    LoggingUrlCache urlCache;
    FakeFileSystem files;
    PlayerPlatform platform = with(registry, media, browsers, urlCache, files);
    AppGlobals globals;
};

// The main window, loaded, over the doubles; the channel browser and player at hand.
class WindowFixture : public PlayerFixture {
protected:
    WindowFixture() : window(platform, globals)
    {
        window.Load();
        wmp = media.last;
        web = browsers.made.at(0);
    }

    frmMAIN window;
    FakeMediaPlayer* wmp = nullptr;
    FakeWebBrowser* web = nullptr;
};
