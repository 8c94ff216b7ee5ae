// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/tweaks/clsFUNCTIONS.h"

#include "common/Endpoints.h"
#include "platform/IUrlCache.h"
#include "player/core/PlayerPlatform.h"
#include "platform/IShell.h"
#include "platform/ISystemPaths.h"
#include "player/helpers/WriteResourceFile.h"
#include "player/helpers/WshShell.h"
#include "player/helpers/modPATH.h"
#include "platform/IFileSystem.h"
#include "platform/IUrlHistory.h"
#include "platform/IWebBrowser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <QStringList>
#include <array>

namespace {
const QString kOutlookExpress = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Outlook Express\\");
const QString kIeMain = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\");
const QString kTypedUrls = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs\\");
const QString kClickSound =
    QStringLiteral("HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current\\");
const QString kWmpPreferences = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Preferences\\");
const QString kWmpRecentFiles =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Player\\RecentFileList\\");
const QString kWmpRecentUrls =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Player\\RecentURLList\\");

QStringList listServerPaths(const QString& v)
{
    return {
        QStringLiteral("/velmoria.upd"), QStringLiteral("/streams/streamlist.htm"),
        QStringLiteral("/streams/streamlist9.htm"), QStringLiteral("/streams/streamlist10.htm"),
        QStringLiteral("/streams/streamlist11.htm"), QStringLiteral("/streams/streamlist") + v + QStringLiteral(".htm"),
        QStringLiteral("/streams/style.css"), QStringLiteral("/streams/style") + v + QStringLiteral(".css"),
        QStringLiteral("/streams/noclick.js"), QStringLiteral("/streams/btnu.jpg"), QStringLiteral("/streams/btnd.jpg"),
        QStringLiteral("/streams/btnu") + v + QStringLiteral(".jpg"),
        QStringLiteral("/streams/btnd") + v + QStringLiteral(".jpg"), QStringLiteral("/streams/connect.gif"),
        QStringLiteral("/streams/test.jpg"), QStringLiteral("/streams/"),
    };
}
}

void clsFUNCTIONS::OpenPlugIn(const QVariant& vrWmpVersion, std::int16_t itIndex, VBool blExecAll)
{
    if (blExecAll != 0) {
        static constexpr std::array<std::int16_t, 13> order{1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (std::int16_t n : order) runOne(vrWmpVersion, n);
        return;
    }
    runOne(vrWmpVersion, itIndex);
}

void clsFUNCTIONS::runOne(const QVariant& vrWmpVersion, std::int16_t itIndex)
{
    switch (itIndex) {
    case 0: ClearListServerCache(vrWmpVersion); break;
    case 1: DisableHotmail(); break;
    case 2: HideMessenger(); break;
    case 3: DisableRunOncePage(); break;
    case 4: DisableClickSound(); break;
    case 5: ClearTypedUrls(); break;
    case 6: ClearCookies(); break;
    case 7: ClearHistory(); break;   // its result is of no use here
    case 8: ClearTemporaryInternetFiles(); break;
    case 9: DisableWmpRecentList(); break;
    case 10: ClearWmpRecentList(); break;
    case 11: ClearRecentDocuments(); break;
    case 12: ClearTemporaryFolder(); break;
    case 100: StartRestartScript(); break;
    default: break;  // outside the catalogue: nothing
    }
}

void clsFUNCTIONS::ClearListServerCache(const QVariant& vrWmpVersion)
{
    IUrlCache& cache = m_platform.urlCache;
    const QString v = vrWmpVersion.toString();
    const QString fallback = Endpoints::fallbackServer();
    const QString http = QStringLiteral("http://");
    cache.deleteEntry(fallback);
    cache.deleteEntry(http + fallback);
    cache.deleteEntry(http + fallback + QStringLiteral("/"));
    for (const char* path : {"/streams/streamexperiment.mp3", "/streams/streamexperiment.wmv", "/velmoria/velmoria.upd"})
        cache.deleteEntry(http + fallback + QLatin1String(path));
    for (const QString& host : {Endpoints::listServer(), Endpoints::listServerAlt()})
        for (const QString& path : listServerPaths(v)) cache.deleteEntry(http + host + path);
    // The channel list's pages, styles, scripts and pictures sit in the browser's own
    // cache, which cannot forget single addresses: all of it goes.
    m_platform.browsers.clearHttpCache();
}

void clsFUNCTIONS::DisableHotmail()
{
    WshShell(m_platform.registry).RegWrite(kOutlookExpress + QStringLiteral("Disable Hotmail"), 2, QStringLiteral("REG_DWORD"));
}

void clsFUNCTIONS::HideMessenger()
{
    WshShell(m_platform.registry).RegWrite(kOutlookExpress + QStringLiteral("Hide Messenger"), 2, QStringLiteral("REG_DWORD"));
}

void clsFUNCTIONS::DisableRunOncePage()
{
    WshShell shell(m_platform.registry);
    shell.RegWrite(kIeMain + QStringLiteral("RunOnceComplete"), 1, QStringLiteral("REG_DWORD"));
    shell.RegWrite(kIeMain + QStringLiteral("RunOnceHasShown"), 1, QStringLiteral("REG_DWORD"));
}

void clsFUNCTIONS::DisableClickSound()
{
    WshShell(m_platform.registry).RegWrite(kClickSound, QString(), QStringLiteral("REG_SZ"));
}

void clsFUNCTIONS::ClearTypedUrls()
{
    WshShell shell(m_platform.registry);
    shell.RegDelete(kTypedUrls);
    shell.RegWrite(kTypedUrls, QString(), QStringLiteral("REG_SZ"));
}

// A folder that cannot be determined comes back empty, and the tweak then touches nothing.
void clsFUNCTIONS::ClearCookies()
{
    const QString folder = modPATH::WithBackslash(modPATH::SpecialFolder(m_platform.paths, 33));
    if (folder.isEmpty()) return;
    m_platform.files.deleteFile(folder + QStringLiteral("*.txt"), true);
}

VBool clsFUNCTIONS::ClearHistory()
{
    return toVBool(m_platform.history.clearHistory());
}

void clsFUNCTIONS::ClearTemporaryInternetFiles()
{
    const QString folder = modPATH::WithBackslash(modPATH::SpecialFolder(m_platform.paths, 32));
    if (folder.isEmpty()) return;
    IFileSystem& fs = m_platform.files;
    const QString cache = folder + QStringLiteral("Content.IE5/");
    for (const QString& name : fs.subFolders(cache)) {
        const QString path = cache + name;
        fs.setAttributes(path, 32);
        fs.deleteFolder(path, true);
    }
}

void clsFUNCTIONS::DisableWmpRecentList()
{
    WshShell shell(m_platform.registry);
    shell.RegWrite(kWmpPreferences + QStringLiteral("AddToMRU"), 0, QStringLiteral("REG_BINARY"));
    shell.RegWrite(kWmpPreferences + QStringLiteral("DisableMRU"), 1, QStringLiteral("REG_DWORD"));
}

void clsFUNCTIONS::ClearWmpRecentList()
{
    WshShell shell(m_platform.registry);
    for (const QString& key : {kWmpRecentFiles, kWmpRecentUrls}) {
        shell.RegDelete(key);
        shell.RegWrite(key, QString(), QStringLiteral("REG_SZ"));
    }
}

void clsFUNCTIONS::ClearRecentDocuments()
{
    const QString folder = modPATH::WithBackslash(modPATH::SpecialFolder(m_platform.paths, 8));
    if (folder.isEmpty()) return;
    m_platform.files.deleteFile(folder + QStringLiteral("*.lnk"), true);
}

// One pass per file found: each pass tries every file again and ends at the first that
// cannot go. Subfolders stay, and so does whatever a running program may be using (here
// an open file can be deleted, so it has to be found out): such a file is passed over.
void clsFUNCTIONS::ClearTemporaryFolder()
{
    const QString folder = modPATH::WithBackslash(modPATH::ShortPath(m_platform.paths, modPATH::TempFolder(m_platform.paths)));
    if (folder.isEmpty()) return;
    IFileSystem& fs = m_platform.files;
    for (const QString& name : fs.filesNotInUse(folder)) {
        fs.setAttributes(folder + name, 32);
        fs.deleteFilesNotInUse(folder + QStringLiteral("*.*"), true);
    }
}

void clsFUNCTIONS::StartRestartScript()
{
    const QString path = modPATH::UserFilePath(m_platform.paths, QStringLiteral("Velmoria.sh"));
    if (modPATH::FileExists(path) == vbTrue) QFile::remove(path);
    if (WriteResourceFile(m_platform.resources, QStringLiteral("RES"), 100, path) != vbTrue) return;
    // The script starts the program it is given once this process has gone.
    const QString program = modPATH::AppFolder(m_platform.paths) + QFileInfo(m_platform.paths.executablePath()).fileName();
    m_platform.shell.startScript(path, {program, QString::number(QCoreApplication::applicationPid())});
}
