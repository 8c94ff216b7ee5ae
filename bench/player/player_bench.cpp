// SPDX-License-Identifier: GPL-3.0-or-later
// The whole player against the mpv player on the same loopback stream.
//
//   --click-latency  time from a person's click on a stream link in the channel list to
//                    the first sound, against mpv (already running, idle) given loadfile;
//                    rounds alternate, each heard on the monitor of the sink both play into.
//   --cpu            CPU of the player's whole process tree (web engine helpers included)
//                    while a radio channel plays with the window shown, against mpv alone
//                    playing the same stream for the same time. For where the time goes
//                    it also measures the window with nothing playing, and playing with
//                    the information line held, then with the 50 ms tick held too.
//
// Run it with bench/player/run_player_bench.sh, which sets up the world, the sound
// server and the display.
#include "player/core/AppGlobals.h"
#include "bench/media/AudioMonitor.h"
#include "bench/media/BenchClock.h"
#include "platform/IMediaPlayer.h"
#include "player/app/LinuxPlatform.h"
#include "bench/media/MpvIpcPlayer.h"
#include "tests/integration/player/PlayerDriver.h"
#include "player/shell/StartUp.h"
#include "platform/linux/browser/WebEngineBrowser.h"
#include "player/app/ProcessSetup.h"
#include "player/shell/frmMAIN.h"
#include "controls/imgButtonX.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "bench/media/BenchSupport.h"

namespace {

using bench::list;
using bench::median;
using bench::waitUntil;

void idle(int ms)
{
    waitUntil([] { return false; }, ms);
}

using Player = PlayerDriver;

// One line of a /proc/.../stat file, the parts the benchmark needs.
struct ProcStat {
    pid_t pid;
    pid_t ppid;
    QString name;
    long long ticks;          // user + system
    long long reapedTicks;    // user + system of children that ended
};

// Every process under /proc, or every thread of one process under /proc/<pid>/task.
std::vector<ProcStat> readStats(const QString& folder)
{
    std::vector<ProcStat> stats;
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(folder + QLatin1Char('/') + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name is in parentheses and may itself hold spaces or parentheses.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> f = line.mid(close + 2).split(' ');
        // After the name: state ppid ... utime(11) stime(12) cutime(13) cstime(14), from 0.
        if (f.size() < 15)
            continue;
        stats.push_back({pid, pid_t(f[1].toInt()), QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                         f[11].toLongLong() + f[12].toLongLong(), f[13].toLongLong() + f[14].toLongLong()});
    }
    return stats;
}

// CPU ticks of a process and everything below it, by process name, and the root's
// threads by name.
struct TreeSample {
    long long ticks = 0;
    int processes = 0;
    std::map<QString, long long> byName;
    std::map<QString, long long> rootThreads;
};

TreeSample sampleTree(pid_t root)
{
    std::map<pid_t, ProcStat> procs;
    for (const ProcStat& p : readStats(QStringLiteral("/proc")))
        procs.emplace(p.pid, p);
    TreeSample sample;
    for (const auto& [pid, p] : procs) {
        bool inTree = false;
        for (pid_t at = pid; at > 1;) {
            if (at == root) {
                inTree = true;
                break;
            }
            const auto up = procs.find(at);
            if (up == procs.end())
                break;
            at = up->second.ppid;
        }
        if (!inTree)
            continue;
        // Children that end move their time into their parent's reaped time: counting
        // both keeps the sum whole.
        sample.ticks += p.ticks + p.reapedTicks;
        sample.processes += 1;
        sample.byName[p.name] += p.ticks + p.reapedTicks;
    }
    for (const ProcStat& t : readStats(QStringLiteral("/proc/%1/task").arg(root)))
        sample.rootThreads[t.name] += t.ticks;
    return sample;
}

struct CpuResult {
    double percent = 0;   // of one core
    int processes = 0;
    std::map<QString, double> byName;
    std::vector<std::pair<double, QString>> busiestThreads;
};

std::map<QString, double> percentDelta(const std::map<QString, long long>& before,
                                       const std::map<QString, long long>& after, double seconds)
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    std::map<QString, double> result;
    for (const auto& [name, ticks] : after) {
        const auto old = before.find(name);
        result[name] = 100.0 * double(ticks - (old == before.end() ? 0 : old->second)) / tick / seconds;
    }
    return result;
}

// Lets the event loop run for the given time and reports the CPU the tree used meanwhile.
CpuResult measureTree(pid_t root, int seconds)
{
    const TreeSample before = sampleTree(root);
    const std::int64_t t0 = benchNowNs();
    // Sleep in the event loop as the program would, without spinning.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const TreeSample after = sampleTree(root);
    const double wall = double(benchNowNs() - t0) / 1e9;
    CpuResult r;
    r.percent = 100.0 * double(after.ticks - before.ticks) / double(sysconf(_SC_CLK_TCK)) / wall;
    r.processes = after.processes;
    r.byName = percentDelta(before.byName, after.byName, wall);
    for (const auto& [name, percent] : percentDelta(before.rootThreads, after.rootThreads, wall))
        r.busiestThreads.emplace_back(percent, name);
    std::sort(r.busiestThreads.rbegin(), r.busiestThreads.rend());
    r.busiestThreads.resize(std::min<size_t>(r.busiestThreads.size(), 6));
    return r;
}

// One line the run script reads ("RESULT cpu <key> <percent>"), then where the time went.
void printCpu(const char* key, const char* who, const CpuResult& r)
{
    std::printf("RESULT cpu %-11s %6.1f %% of a core: %s\n  %d processes:", key, r.percent, who, r.processes);
    for (const auto& [name, percent] : r.byName)
        std::printf(" %s %.1f", qPrintable(name), percent);
    std::printf("\n  busiest threads of the first:");
    for (const auto& [percent, name] : r.busiestThreads)
        std::printf(" %s %.1f", qPrintable(name), percent);
    std::printf("\n");
    std::fflush(stdout);
}

// Whether the sink plays sound now. The listener runs only for the question, so that
// it costs nothing while CPU is measured.
bool soundWithin(const QString& source, int threshold, int timeoutMs)
{
    AudioMonitor monitor(source, threshold);
    if (!monitor.start())
        return false;
    monitor.arm();
    return waitUntil([&] { return monitor.firstSoundSeen(); }, timeoutMs);
}

QStringList mpvArguments()
{
    // The same core settings as the player's own, the sound server's default output.
    return {QStringLiteral("--no-config"), QStringLiteral("--no-terminal"), QStringLiteral("--ytdl=no"),
            QStringLiteral("--network-timeout=5"), QStringLiteral("--no-video"),
            QStringLiteral("--force-window=no"), QStringLiteral("--audio-client-name=mpv-bench")};
}

// mpv showing the picture in a window of its own of the given size, as a user runs it.
QStringList mpvVideoArguments(const QSize& size)
{
    QStringList args = mpvArguments();
    args.removeAll(QStringLiteral("--no-video"));
    args.removeAll(QStringLiteral("--force-window=no"));
    return args << QStringLiteral("--geometry=%1x%2").arg(size.width()).arg(size.height())
                << QStringLiteral("--force-window=yes");
}

int clickLatency(Player& player, AudioMonitor& monitor, const QString& link, const QString& url, int reps)
{
    QTemporaryDir sockets;
    MpvIpcPlayer mpv(sockets.filePath(QStringLiteral("mpv.sock")));
    if (!mpv.start()) {
        std::fprintf(stderr, "cannot start mpv with an IPC socket\n");
        return 1;
    }

    struct Side {
        const char* name;
        std::function<bool()> prepare;   // not timed: finding where to click
        std::function<void()> act;       // timed from just before this
        std::function<void()> stop;
        std::function<bool()> taken;     // the player has the address (where it can tell)
        std::vector<double> ms;
        std::vector<double> takenMs;
        int failures = 0;
    };
    QPoint at;
    QString urlBefore;
    int stateBefore = 0;
    Side sides[2] = {
        {"velmoria",
         [&] {
             const std::optional<QPoint> centre = player.linkCentre(link);
             if (!centre)
                 return false;
             at = *centre;
             // The pointer comes onto the link from elsewhere and rests there a moment
             // before the press, as a hand's does.
             player.hover(QPoint(2, 2));
             idle(150);
             player.hover(at);
             idle(300);
             urlBefore = player.media().URL();
             stateBefore = player.media().playState();
             return true;
         },
         [&] { player.press(at); },
         [&] {
             player.pressStop();
             waitUntil([&] { return player.media().playState() == 1; }, 5000);
         },
         [&] { return player.media().URL() != urlBefore || player.media().playState() != stateBefore; },
         {}, {}, 0},
        {"mpv", [] { return true; }, [&] { mpv.loadfile(url); }, [&] { mpv.stop(); }, {}, {}, {}, 0},
    };

    auto measure = [&](Side& s) {
        // Start from a silence that has lasted a while, so no earlier sound is counted.
        if (!waitUntil([&] { return benchNowNs() - monitor.lastSoundNs() > 600000000LL; }, 10000) || !s.prepare()) {
            ++s.failures;
            std::printf("  %-9s could not start the round\n", s.name);
            return;
        }
        monitor.arm();
        const std::int64_t t0 = benchNowNs();
        s.act();
        std::int64_t takenNs = 0;
        const bool heard = waitUntil([&] {
            if (!takenNs && s.taken && s.taken())
                takenNs = benchNowNs();
            return monitor.firstSoundSeen();
        }, 15000);
        if (heard) {
            const double ms = double(monitor.firstSoundNs() - t0) / 1e6;
            s.ms.push_back(ms);
            if (takenNs)
                s.takenMs.push_back(double(takenNs - t0) / 1e6);
            // Both sides on CLOCK_MONOTONIC, in ms.
            std::printf("  %-9s action %.1f  first sound %.1f  => %7.1f ms", s.name, double(t0) / 1e6,
                        double(monitor.firstSoundNs()) / 1e6, ms);
            if (takenNs)
                std::printf("  (address taken after %.1f ms)", double(takenNs - t0) / 1e6);
            std::printf("\n");
        } else {
            ++s.failures;
            std::printf("  %-9s no sound within 15 s\n", s.name);
        }
        std::fflush(stdout);
        idle(300);
        s.stop();
    };

    std::printf("first audio after a click on \"%s\" / mpv loadfile %s\n", qPrintable(link), qPrintable(url));
    // The first stream the sound server ever gets comes out late whoever plays it.
    std::printf("warm-up (not counted)\n");
    for (Side& s : sides) {
        measure(s);
        s.ms.clear();
        s.takenMs.clear();
        s.failures = 0;
    }
    for (int rep = 0; rep < reps; ++rep) {
        std::printf("run %d\n", rep + 1);
        // Alternate who goes first, so that neither always meets a warmer server.
        measure(sides[rep % 2]);
        measure(sides[1 - rep % 2]);
    }
    if (sides[0].ms.empty() || sides[1].ms.empty()) {
        std::printf("not enough measurements (failures: velmoria %d, mpv %d)\n", sides[0].failures, sides[1].failures);
        return 1;
    }
    const double oursMedian = median(sides[0].ms);
    const double mpvMedian = median(sides[1].ms);
    std::printf("RESULT click-to-audio velmoria median %7.1f ms  [%s]  failures %d\n", oursMedian,
                qPrintable(list(sides[0].ms)), sides[0].failures);
    std::printf("RESULT click-to-audio mpv      median %7.1f ms  [%s]  failures %d\n", mpvMedian,
                qPrintable(list(sides[1].ms)), sides[1].failures);
    if (!sides[0].takenMs.empty())
        std::printf("RESULT click-to-address velmoria median %7.1f ms  [%s]\n", median(sides[0].takenMs),
                    qPrintable(list(sides[0].takenMs)));
    std::printf("RESULT click-to-audio ratio velmoria/mpv %.2f\n", oursMedian / mpvMedian);
    return 0;
}

struct Listening {
    QString source;
    int threshold;
    bool heard(int timeoutMs) const { return soundWithin(source, threshold, timeoutMs); }
};

int cpuMpv(const Listening& ear, const QString& url, int seconds, int settleMs, double& percent,
           const QStringList& arguments = mpvArguments())
{
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mpv.setStandardOutputFile(QProcess::nullDevice());
    mpv.start(QStringLiteral("mpv"), QStringList(arguments) << url);
    if (!mpv.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start mpv\n");
        return 1;
    }
    const bool playing = ear.heard(15000);
    idle(settleMs);
    const CpuResult r = measureTree(pid_t(mpv.processId()), seconds);
    const bool stillPlaying = ear.heard(2000);
    mpv.terminate();
    if (!mpv.waitForFinished(3000)) {
        mpv.kill();
        mpv.waitForFinished(2000);
    }
    if (!playing || !stillPlaying) {
        std::printf("mpv did not play throughout (sound at start %d, at end %d)\n", playing, stillPlaying);
        return 1;
    }
    printCpu("mpv", "mpv alone", r);
    percent = r.percent;
    return 0;
}

int cpuPlayer(Player& player, const Listening& ear, const QString& link, int seconds, int settleMs, int lateS,
              double& percent)
{
    const std::optional<QPoint> at = player.linkCentre(link);
    if (!at) {
        std::fprintf(stderr, "no link \"%s\" in the channel list\n", qPrintable(link));
        return 1;
    }
    // What the window costs with nothing playing: the list shown, no tick.
    printCpu("idle", "velmoria tree, window shown, nothing playing", measureTree(getpid(), seconds));
    player.click(*at);
    QElapsedTimer sincePlay;
    sincePlay.start();
    const bool playing = waitUntil([&] { return player.media().playState() == 3; }, 15000) && ear.heard(15000);
    idle(settleMs);
    const bool ticking = player.window().timDuration.isActive();
    const CpuResult r = measureTree(getpid(), seconds);
    const bool stillPlaying = ear.heard(2000) && player.media().playState() == 3;
    if (!playing || !stillPlaying || !player.window().isVisible()) {
        std::printf("the player did not play throughout (sound at start %d, at end %d, window shown %d)\n", playing,
                    stillPlaying, player.window().isVisible());
        return 1;
    }
    printCpu("playing", ticking ? "velmoria tree, window shown, radio playing" : "velmoria tree, radio playing, NO TICK", r);
    percent = r.percent;
    // What of that the window's timers cost: the same with the information line held
    // (it restarts the tick), then with the tick held too; the sound plays on.
    frmMAIN& w = player.window();
    w.timInfo.stop();
    printCpu("tick-alone", "velmoria tree, information line held", measureTree(getpid(), seconds));
    w.timDuration.stop();
    printCpu("timers-held", "velmoria tree, tick and information line held", measureTree(getpid(), seconds));
    w.timDuration.start();
    w.timInfo.start();
    // The same as at first, once it has played for a while: nothing may grow with time.
    if (lateS > 0) {
        idle(int(std::max<qint64>(0, lateS * 1000LL - sincePlay.elapsed())));
        const CpuResult late = measureTree(getpid(), seconds);
        if (!ear.heard(2000) || player.media().playState() != 3) {
            std::printf("the player stopped playing before %d s\n", lateS);
            return 1;
        }
        printCpu("playing-late", "velmoria tree, window shown, radio playing for a while", late);
    }
    player.pressStop();
    return 0;
}

// The TV channel: mpv in a window of the video area's size, then the player with its
// window shown; the player exists first, so that the size is its own.
int cpuTv(Player& player, const Listening& ear, const QString& link, const QString& url, int seconds, int settleMs)
{
    const QSize area = player.media().widget()->size();
    double mpvPercent = 0;
    if (cpuMpv(ear, url, seconds, settleMs, mpvPercent, mpvVideoArguments(area)) != 0)
        return 1;
    const std::optional<QPoint> at = player.linkCentre(link);
    if (!at) {
        std::fprintf(stderr, "no link \"%s\" in the channel list\n", qPrintable(link));
        return 1;
    }
    player.click(*at);
    const bool playing = waitUntil([&] { return player.media().playState() == 3; }, 15000) && ear.heard(15000);
    idle(settleMs);
    const CpuResult r = measureTree(getpid(), seconds);
    const bool stillPlaying = ear.heard(2000) && player.media().playState() == 3;
    if (!playing || !stillPlaying) {
        std::printf("the player did not play the TV channel throughout (sound at start %d, at end %d)\n", playing,
                    stillPlaying);
        return 1;
    }
    printCpu("tv", "velmoria tree, window shown, TV playing", r);
    std::printf("RESULT cpu tv-ratio velmoria/mpv %.2f (video area %dx%d, over %d s each)\n",
                mpvPercent > 0 ? r.percent / mpvPercent : 0.0, area.width(), area.height(), seconds);
    player.pressStop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const RenderPath::Early render = ProcessSetup::beforeApplication();
    QApplication app(argc, argv);
    ProcessSetup::beforeWindows(render);
    QApplication::setApplicationName(QStringLiteral("Velmoria - Rare KLX Player"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({"click-latency", "time from a click on a stream link to first audio, against mpv"});
    args.addOption({"cpu", "CPU of the player's process tree while a radio plays, against mpv alone"});
    args.addOption({"link", "text of the stream link to click", "text", "Canada - Maple Classics"});
    args.addOption({"url", "the address that link plays, for mpv", "url"});
    args.addOption({"reps", "rounds per player", "n", "5"});
    args.addOption({"seconds", "CPU measuring time per player", "s", "20"});
    args.addOption({"settle", "ms of playing before CPU is measured", "ms", "3000"});
    args.addOption({"late", "s of playing before CPU is measured again (0: not)", "s", "0"});
    args.addOption({"tv", "CPU while the TV channel of the link plays, against mpv showing it"});
    args.addOption({"source", "PulseAudio monitor source", "name", "bench.monitor"});
    args.addOption({"threshold", "loudest sample still counted as silence", "n", "300"});
    args.process(app);
    const bool latency = args.isSet("click-latency");
    const bool tv = args.isSet("tv");
    const bool cpu = args.isSet("cpu") || tv;
    const QString url = args.value("url");
    if (latency == cpu || url.isEmpty()) {
        std::fprintf(stderr, "usage: %s --click-latency|--cpu --url <stream the link plays> [--link text]\n", argv[0]);
        return 2;
    }
    const Listening ear{args.value("source"), args.value("threshold").toInt()};
    const int seconds = std::max(1, args.value("seconds").toInt());
    const int settleMs = std::max(0, args.value("settle").toInt());

    // mpv alone first, before the player and its web engine exist.
    double mpvPercent = 0;
    if (cpu && !tv && cpuMpv(ear, url, seconds, settleMs, mpvPercent) != 0)
        return 1;

    std::unique_ptr<AudioMonitor> monitor;
    if (latency) {
        monitor = std::make_unique<AudioMonitor>(ear.source, ear.threshold);
        if (!monitor->start()) {
            std::fprintf(stderr, "cannot start parec\n");
            return 1;
        }
    }

    Player player;
    if (player.status) {
        std::fprintf(stderr, "the player did not start (status %d)\n", *player.status);
        return 1;
    }
    if (!waitUntil([&] { return player.listShown(); }, 30000)) {
        std::fprintf(stderr, "the channel list did not show\n");
        return 1;
    }
    // The page settles (images, layout) before anything is timed.
    idle(1500);

    if (latency)
        return clickLatency(player, *monitor, args.value("link"), url, std::max(1, args.value("reps").toInt()));

    if (tv)
        return cpuTv(player, ear, args.value("link"), url, seconds, settleMs);

    double oursPercent = 0;
    if (cpuPlayer(player, ear, args.value("link"), seconds, settleMs, args.value("late").toInt(), oursPercent) != 0)
        return 1;
    std::printf("RESULT cpu ratio velmoria/mpv %.2f (over %d s each)\n", mpvPercent > 0 ? oursPercent / mpvPercent : 0.0,
                seconds);
    return 0;
}
