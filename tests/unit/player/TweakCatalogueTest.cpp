// SPDX-License-Identifier: GPL-3.0-or-later
// Every tweak on a prepared fixture: a registry store and folders in a temporary place,
// with the real store and the real file operations. One table: what each tweak changes,
// what it leaves, and how it fails.
#include "platform/doubles/PlatformDoubles.h"
#include "platform/doubles/FakeFileVersionReader.h"
#include "platform/doubles/FakeMessageBox.h"
#include "platform/doubles/FakeNetworkProxy.h"
#include "platform/doubles/FakeResources.h"
#include "platform/doubles/FakeShell.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeUrlCache.h"
#include "platform/doubles/FakeTrayIcon.h"
#include "platform/doubles/FakeUrlHistory.h"
#include "platform/doubles/FakeFirewallPolicy.h"
#include "platform/linux/core/HiveRegistry.h"
#include "platform/IMediaPlayer.h"
#include "platform/IWebBrowser.h"
#include "platform/linux/core/LinuxFileSystem.h"
#include "player/core/PlayerPlatform.h"
#include "player/shell/modMAIN.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A machine in a temporary folder: the two hives, the user's special folders, a
// temporary folder, and a place "outside" that no tweak may touch.
struct World : PlatformDoubles {
    QTemporaryDir dir;
    QString root = dir.path();
    HiveRegistry registry{root + "/hkcu/hkcu.reg", root + "/hklm/hklm.reg"};
    NoMedia media;
    NoBrowsers browsers;
    FakeUrlCache urlCache;
    LinuxFileSystem files;
    PlayerPlatform platform = with(registry, media, browsers, urlCache, files);

    QString cookies = root + "/cookies/";
    QString tif = root + "/tif/";
    QString ie5 = root + "/tif/Content.IE5/";
    QString recent = root + "/recent/";
    QString temp = root + "/temp/";
    QString outside = root + "/outside/";

    World()
    {
        for (const QString& d : {cookies, ie5, recent, temp, outside}) QDir().mkpath(d);
        paths.special[33] = root + "/cookies";
        paths.special[32] = root + "/tif";
        paths.special[8] = root + "/recent";
        paths.temp = temp;
        paths.shortNames[temp] = temp;
        file(outside + "keep.txt");
        file(outside + "keep.lnk");
        file(outside + "deep/inner.dat");
        // Things every tweak must leave: the user's other settings.
        registry.writeValue(RegRoot::CurrentUser, "Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
                            RegValue::sz("about:blank"));
        registry.writeValue(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Outlook Express", "InstallRoot",
                            RegValue::sz("/opt/oe"));
    }

    ~World()
    {
        for (const int fd : held) ::close(fd);
    }
    std::vector<int> held;   // descriptors the test keeps open, as a running program would

    // Changed an hour ago, the entry itself and not what a link points to.
    static void age(const QString& path)
    {
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    }
    // Every entry of the temporary folder changed long ago.
    void ageTemp()
    {
        for (const QString& name : entries(temp)) age(temp + name);
    }
    // A socket that a program is listening on.
    void listenAt(const QString& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray raw = QFile::encodeName(path);
        ASSERT_LT(raw.size(), qsizetype(sizeof address.sun_path));
        std::copy(raw.begin(), raw.end(), address.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        held.push_back(fd);
    }

    // The program in a folder of its own, and a link at its restart script's name.
    QString app = root + "/app/";
    void plantScriptLink(const QString& target)
    {
        QDir().mkpath(app);
        paths.exePath = app + "velmoria";
        paths.stateFolder = root + "/state/";
        resources.data[{"RES", 100}] = "#!/bin/sh\r\nsleep 0.4\r\n";
        ASSERT_TRUE(QFile::link(target, app + "Velmoria.sh"));
    }
    void expectFreshScript()
    {
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(app + "Velmoria.sh").constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        QFile script(app + "Velmoria.sh");
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        EXPECT_EQ(script.readAll(), QByteArray("#!/bin/sh\r\nsleep 0.4\r\n"));
        EXPECT_EQ(shell.scripts.size(), 1);
        EXPECT_EQ(World::entries(app), QStringList{"Velmoria.sh"});   // no copy left beside it
    }

    // The machine hive cannot be written, whoever runs the test: its folder is a file.
    void blockMachineHive()
    {
        QDir(root + "/hklm").removeRecursively();
        file(root + "/hklm");
    }
    static void file(const QString& path, const QByteArray& data = "x")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    // Every entry of a folder, hidden ones and links included, sorted.
    static QStringList entries(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                   QDir::NoSort);
        names.sort();
        return names;
    }
    static unsigned mode(const QString& path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    }
    static bool exists(const QString& path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    }
    std::optional<RegValue> hkcu(const QString& key, const QString& name)
    {
        return registry.readValue(RegRoot::CurrentUser, key, name);
    }
    std::optional<RegValue> hklm(const QString& key, const QString& name)
    {
        return registry.readValue(RegRoot::LocalMachine, key, name);
    }
    // Nothing outside the named folders was touched.
    void expectOutsideIntact() const
    {
        EXPECT_TRUE(exists(outside + "keep.txt"));
        EXPECT_TRUE(exists(outside + "keep.lnk"));
        EXPECT_TRUE(exists(outside + "deep/inner.dat"));
    }
    void run(int tweak) { modMAIN::RunTweak(platform, nullptr, static_cast<std::int16_t>(tweak), vbFalse); }
};

const QString kIeMain = "Software\\Microsoft\\Internet Explorer\\Main";
const QString kTyped = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
const QString kOE = "SOFTWARE\\Microsoft\\Outlook Express";
const QString kClick = "AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current";
const QString kPrefs = "Software\\Microsoft\\MediaPlayer\\Preferences";
const QString kFiles = "Software\\Microsoft\\MediaPlayer\\Player\\RecentFileList";
const QString kUrls = "Software\\Microsoft\\MediaPlayer\\Player\\RecentURLList";

struct Case {
    const char* what;
    int tweak;
    std::function<void(World&)> prepare;
    std::function<void(World&)> check;
    bool rootOnly = false;   // needs the superuser: skipped, visibly, without
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

bool isRoot() { return ::geteuid() == 0; }

const Case kCases[] = {
    // Registry tweaks.
    {"1 writes Disable Hotmail under the machine", 1, [](World&) {},
     [](World& w) {
         EXPECT_TRUE(w.hklm(kOE, "Disable Hotmail") == RegValue::dw(2));
         EXPECT_TRUE(w.hklm(kOE, "InstallRoot") == RegValue::sz("/opt/oe"));
         EXPECT_FALSE(w.hklm(kOE, "Hide Messenger"));
     }},
    {"1 without the machine's rights fails quietly", 1, [](World& w) { w.blockMachineHive(); },
     [](World& w) {
         EXPECT_FALSE(w.hklm(kOE, "Disable Hotmail"));
         EXPECT_TRUE(w.hkcu(kIeMain, "Start Page") == RegValue::sz("about:blank"));
     }},
    {"2 without the machine's rights fails quietly", 2, [](World& w) { w.blockMachineHive(); },
     [](World& w) { EXPECT_FALSE(w.hklm(kOE, "Hide Messenger")); }},
    {"2 writes Hide Messenger under the machine", 2, [](World&) {},
     [](World& w) {
         EXPECT_TRUE(w.hklm(kOE, "Hide Messenger") == RegValue::dw(2));
         EXPECT_FALSE(w.hklm(kOE, "Disable Hotmail"));
     }},
    {"3 marks the first-run page as shown", 3, [](World&) {},
     [](World& w) {
         EXPECT_TRUE(w.hkcu(kIeMain, "RunOnceComplete") == RegValue::dw(1));
         EXPECT_TRUE(w.hkcu(kIeMain, "RunOnceHasShown") == RegValue::dw(1));
         EXPECT_TRUE(w.hkcu(kIeMain, "Start Page") == RegValue::sz("about:blank"));
     }},
    {"4 empties the click sound", 4,
     [](World& w) { w.registry.writeValue(RegRoot::CurrentUser, kClick, "", RegValue::sz("/usr/share/click.wav")); },
     [](World& w) { EXPECT_TRUE(w.hkcu(kClick, "") == RegValue::sz("")); }},
    {"5 empties the typed addresses and keeps the key", 5,
     [](World& w) {
         w.registry.writeValue(RegRoot::CurrentUser, kTyped, "url1", RegValue::sz("http://a.example/"));
         w.registry.writeValue(RegRoot::CurrentUser, kTyped, "url2", RegValue::sz("http://b.example/"));
     },
     [](World& w) {
         EXPECT_TRUE(w.registry.keyExists(RegRoot::CurrentUser, kTyped));
         EXPECT_EQ(w.registry.valueNames(RegRoot::CurrentUser, kTyped), QStringList{""});
         EXPECT_TRUE(w.hkcu(kTyped, "") == RegValue::sz(""));
         EXPECT_TRUE(w.hkcu(kIeMain, "Start Page") == RegValue::sz("about:blank"));
     }},
    {"5 without the key creates it empty", 5, [](World&) {},
     [](World& w) {
         EXPECT_TRUE(w.registry.keyExists(RegRoot::CurrentUser, kTyped));
         EXPECT_TRUE(w.hkcu(kTyped, "") == RegValue::sz(""));
     }},
    {"9 switches the player's recent list off", 9, [](World&) {},
     [](World& w) {
         const auto add = w.hkcu(kPrefs, "AddToMRU");
         ASSERT_TRUE(add);
         EXPECT_EQ(add->type, RegType::Binary);
         EXPECT_EQ(add->bytes, QByteArray(4, '\0'));
         EXPECT_TRUE(w.hkcu(kPrefs, "DisableMRU") == RegValue::dw(1));
     }},
    {"10 empties both recent lists and keeps their keys", 10,
     [](World& w) {
         w.registry.writeValue(RegRoot::CurrentUser, kFiles, "File0", RegValue::sz("/music/a.mp3"));
         w.registry.writeValue(RegRoot::CurrentUser, kFiles + "\\Old", "x", RegValue::sz("y"));
         w.registry.writeValue(RegRoot::CurrentUser, kUrls, "URL0", RegValue::sz("http://radio.example/"));
         w.registry.writeValue(RegRoot::CurrentUser, kPrefs, "Volume", RegValue::dw(50));
     },
     [](World& w) {
         for (const QString& k : {kFiles, kUrls}) {
             EXPECT_EQ(w.registry.valueNames(RegRoot::CurrentUser, k), QStringList{""});
             EXPECT_TRUE(w.registry.subKeys(RegRoot::CurrentUser, k).isEmpty());
         }
         EXPECT_TRUE(w.hkcu(kPrefs, "Volume") == RegValue::dw(50));
     }},

    // File tweaks.
    {"6 deletes the cookie files and only those", 6,
     [](World& w) {
         World::file(w.cookies + "a.example.txt");
         World::file(w.cookies + "B.EXAMPLE.TXT");
         World::file(w.cookies + "index.dat");
         World::file(w.cookies + "sub/inner.txt");
         QFile::link(w.outside + "keep.txt", w.cookies + "link.txt");
         QFile::setPermissions(w.cookies + "a.example.txt", QFile::ReadOwner);
     },
     [](World& w) {
         EXPECT_FALSE(World::exists(w.cookies + "a.example.txt"));
         EXPECT_FALSE(World::exists(w.cookies + "B.EXAMPLE.TXT"));
         EXPECT_FALSE(World::exists(w.cookies + "link.txt"));   // the link goes, not what it points at
         EXPECT_TRUE(World::exists(w.cookies + "index.dat"));
         EXPECT_TRUE(World::exists(w.cookies + "sub/inner.txt"));
         w.expectOutsideIntact();
     }},
    {"6 with a pattern that matches nothing changes nothing", 6,
     [](World& w) { World::file(w.cookies + "index.dat"); },
     [](World& w) { EXPECT_TRUE(World::exists(w.cookies + "index.dat")); }},
    {"6 without a cookies folder deletes nothing anywhere", 6,
     [](World& w) {
         w.paths.special.remove(33);
         World::file(w.cookies + "a.txt");
         World::file(w.root + "/a.txt");
     },
     [](World& w) {
         EXPECT_TRUE(World::exists(w.cookies + "a.txt"));
         EXPECT_TRUE(World::exists(w.root + "/a.txt"));
         w.expectOutsideIntact();
     }},
    {"6 on a cookies folder that is a link to elsewhere deletes nothing", 6,
     [](World& w) {
         QDir(w.cookies).removeRecursively();
         QFile::link(w.root + "/outside", w.root + "/cookies");
     },
     [](World& w) { w.expectOutsideIntact(); }},
    {"7 clears the browser's history", 7, [](World&) {},
     [](World& w) { EXPECT_EQ(w.history.clears, 1); }},
    {"8 removes the cache subfolders, read-only and hidden ones too, and keeps the files beside them", 8,
     [](World& w) {
         World::file(w.ie5 + "index.dat");
         World::file(w.ie5 + "AB12CD34/page[1].htm");
         World::file(w.ie5 + "AB12CD34/nested/pic.jpg");
         World::file(w.ie5 + "READONLY/locked.css");
         QFile::setPermissions(w.ie5 + "READONLY/locked.css", QFile::ReadOwner);
         QFile::setPermissions(w.ie5 + "READONLY", QFile::ReadOwner | QFile::ExeOwner);
         World::file(w.ie5 + ".hidden/h.js");
         QFile::link(w.root + "/outside", w.ie5 + "LINKED");
         World::file(w.tif + "beside.dat");
     },
     [](World& w) {
         EXPECT_EQ(World::entries(w.ie5),
                   (QStringList{"LINKED", "index.dat"}));
         EXPECT_TRUE(World::exists(w.tif + "beside.dat"));
         w.expectOutsideIntact();
     }},
    {"8 with the cache folder itself a link to elsewhere deletes nothing", 8,
     [](World& w) {
         QDir(w.ie5).removeRecursively();
         QFile::link(w.root + "/outside", w.root + "/tif/Content.IE5");
     },
     [](World& w) { w.expectOutsideIntact(); }},
    {"8 without the cache folder changes nothing", 8,
     [](World& w) {
         QDir(w.ie5).removeRecursively();
         World::file(w.tif + "beside.dat");
     },
     [](World& w) { EXPECT_TRUE(World::exists(w.tif + "beside.dat")); }},
    {"11 deletes the recent documents' links only", 11,
     [](World& w) {
         World::file(w.recent + "report.lnk");
         World::file(w.recent + "song.LNK");
         World::file(w.recent + "notes.txt");
         World::file(w.recent + "old/inner.lnk");
     },
     [](World& w) {
         EXPECT_EQ(World::entries(w.recent), (QStringList{"notes.txt", "old"}));
         EXPECT_TRUE(World::exists(w.recent + "old/inner.lnk"));
         w.expectOutsideIntact();
     }},
    {"12 empties the temporary folder of files and keeps its subfolders", 12,
     [](World& w) {
         World::file(w.temp + "a.tmp");
         World::file(w.temp + "noext");
         World::file(w.temp + ".hidden");
         World::file(w.temp + "ro.tmp");
         QFile::setPermissions(w.temp + "ro.tmp", QFile::ReadOwner);
         World::file(w.temp + "session/keep.tmp");
         ::chmod(QFile::encodeName(w.outside + "keep.txt").constData(), 0400);
         QFile::link(w.outside + "keep.txt", w.temp + "link.tmp");
         QFile::link(w.root + "/outside", w.temp + "dirlink");
         w.ageTemp();
     },
     [](World& w) {
         EXPECT_EQ(World::entries(w.temp),
                   (QStringList{"session"}));
         EXPECT_TRUE(World::exists(w.temp + "session/keep.tmp"));
         w.expectOutsideIntact();
         // A link's target keeps its mode: no attribute was set through it.
         EXPECT_EQ(World::mode(w.outside + "keep.txt"), 0400u);
     }},
    {"12 on a shared temporary folder stops at another user's file and leaves it", 12,
     [](World& w) {
         // Only the superuser can give a file away.
         ::chmod(QFile::encodeName(w.temp).constData(), 01777);
         World::file(w.temp + "a-mine.tmp");
         World::file(w.temp + "m-theirs.tmp");
         ::chown(QFile::encodeName(w.temp + "m-theirs.tmp").constData(), 65534, 65534);
         ::chmod(QFile::encodeName(w.temp + "m-theirs.tmp").constData(), 0400);
         World::file(w.temp + "z-mine.tmp");
         World::file(w.temp + "sub/inner.tmp");
         w.ageTemp();
     },
     [](World& w) {
         EXPECT_FALSE(World::exists(w.temp + "a-mine.tmp"));
         EXPECT_TRUE(World::exists(w.temp + "m-theirs.tmp"));
         // Its mode is not the user's to change.
         EXPECT_EQ(World::mode(w.temp + "m-theirs.tmp"), 0400u);
         EXPECT_TRUE(World::exists(w.temp + "z-mine.tmp"));   // after the stop: stays
         EXPECT_TRUE(World::exists(w.temp + "sub/inner.tmp"));
     },
     true},
    {"12 passes over what running programs use and deletes the old files beside it", 12,
     [](World& w) {
         w.listenAt(w.temp + "a-socket");
         ::mkfifo(QFile::encodeName(w.temp + "b-fifo").constData(), 0600);
         World::file(w.temp + "c-open.tmp");
         w.held.push_back(::open(QFile::encodeName(w.temp + "c-open.tmp").constData(), O_RDONLY | O_CLOEXEC));
         World::file(w.temp + "e-old.tmp");
         World::file(w.temp + "krb5cc_1000");
         World::file(w.temp + ".X0-lock");
         ::chmod(QFile::encodeName(w.temp + ".X0-lock").constData(), 0444);
         World::file(w.temp + "xauth_AbCdEf");
         World::file(w.temp + "z-old.dat");
         QFile::link(w.outside + "keep.txt", w.temp + "old-link");
         w.ageTemp();
         World::file(w.temp + "d-fresh.tmp");   // just written
     },
     [](World& w) {
         EXPECT_EQ(World::entries(w.temp), (QStringList{".X0-lock", "a-socket", "b-fifo", "c-open.tmp", "d-fresh.tmp",
                                                        "krb5cc_1000", "xauth_AbCdEf"}));
         EXPECT_EQ(World::mode(w.temp + ".X0-lock"), 0444u);   // not even its attributes were set
         w.expectOutsideIntact();
     }},
    // The restart script: a link planted at its name is replaced, never written through.
    {"100 replaces a link to an existing file at the script's name and leaves the file", 100,
     [](World& w) { w.plantScriptLink(w.outside + "keep.txt"); },
     [](World& w) {
         w.expectFreshScript();
         QFile kept(w.outside + "keep.txt");
         ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
         EXPECT_EQ(kept.readAll(), QByteArray("x"));
     }},
    {"100 replaces a link to a missing file at the script's name and makes no file there", 100,
     [](World& w) { w.plantScriptLink(w.outside + "autostart.desktop"); },
     [](World& w) {
         w.expectFreshScript();
         EXPECT_FALSE(World::exists(w.outside + "autostart.desktop"));
     }},
    {"12 when the temporary folder cannot be determined deletes nothing", 12,
     [](World& w) {
         w.paths.shortNames.clear();
         World::file(w.temp + "a.tmp");
         w.ageTemp();
     },
     [](World& w) { EXPECT_TRUE(World::exists(w.temp + "a.tmp")); }},
};

class TweakCatalogue : public ::testing::TestWithParam<Case> {};

TEST_P(TweakCatalogue, ChangesWhatItNamesAndNothingElse)
{
    const Case& c = GetParam();
    if (c.rootOnly && !isRoot()) GTEST_SKIP() << "needs root: " << c.what;
    World w;
    ASSERT_TRUE(w.dir.isValid());
    c.prepare(w);
    w.run(c.tweak);
    c.check(w);
    // Whatever a tweak does, the user's own folders keep their permissions for cleanup.
    QFile::setPermissions(w.ie5 + "READONLY", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Fixture, TweakCatalogue, ::testing::ValuesIn(kCases), [](const auto& info) {
    return "case" + std::to_string(info.index);
});

}  // namespace
