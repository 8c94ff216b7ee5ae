// SPDX-License-Identifier: GPL-3.0-or-later
// Time from setting a stream address to the first sound, for our media player control
// and for the mpv player (already running, idle), on the same loopback stream, heard
// the same way for both: on the monitor of the PulseAudio sink they play into.
#include "bench/media/AudioMonitor.h"
#include "bench/media/BenchClock.h"
#include "platform/IMediaPlayer.h"
#include "platform/linux/mediaplayer/MediaPlayerLoader.h"
#include "bench/media/MpvIpcPlayer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bench/media/BenchSupport.h"

namespace {

using bench::list;
using bench::median;
using bench::waitUntil;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("VELMORIA_AO"))
        qputenv("VELMORIA_AO", "pulse");
    QApplication app(argc, argv);

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({"url", "stream address", "url"});
    args.addOption({"reps", "repetitions per player", "n", "5"});
    args.addOption({"components", "folder holding mediaplayer.so", "dir"});
    args.addOption({"source", "PulseAudio monitor source", "name", "bench.monitor"});
    args.addOption({"threshold", "loudest sample still counted as silence", "n", "300"});
    args.process(app);
    const QString url = args.value("url");
    const int reps = std::max(1, args.value("reps").toInt());
    if (url.isEmpty() || args.value("components").isEmpty()) {
        std::fprintf(stderr, "usage: %s --url <stream> --components <dir> [--reps n]\n", argv[0]);
        return 2;
    }

    AudioMonitor monitor(args.value("source"), args.value("threshold").toInt());
    if (!monitor.start()) {
        std::fprintf(stderr, "cannot start parec\n");
        return 1;
    }

    MediaPlayerLoader loader(args.value("components"));
    QWidget window;
    window.resize(320, 240);
    std::unique_ptr<IMediaPlayer> ours(loader.create(&window));
    if (!ours) {
        std::fprintf(stderr, "mediaplayer.so not usable in %s\n", qPrintable(args.value("components")));
        return 1;
    }
    ours->setAutoStart(true);
    ours->widget()->setGeometry(0, 0, 320, 240);
    window.show();

    QTemporaryDir sockets;
    MpvIpcPlayer mpv(sockets.filePath(QStringLiteral("mpv.sock")));
    if (!mpv.start()) {
        std::fprintf(stderr, "cannot start mpv with an IPC socket\n");
        return 1;
    }

    struct Player {
        const char* name;
        std::function<void()> play;
        std::function<void()> stop;
        std::vector<double> ms;
        int failures = 0;
    };
    Player players[2] = {
        {"velmoria", [&] { ours->setURL(url); }, [&] { ours->stop(); }, {}, 0},
        {"mpv", [&] { mpv.loadfile(url); }, [&] { mpv.stop(); }, {}, 0},
    };

    auto measure = [&](Player& p) {
        // Start from silence that has lasted a while, so no earlier sound is counted.
        const bool quiet = waitUntil([&] { return benchNowNs() - monitor.lastSoundNs() > 600000000LL; }, 10000);
        if (!quiet) {
            ++p.failures;
            return;
        }
        monitor.arm();
        const std::int64_t t0 = benchNowNs();
        p.play();
        if (waitUntil([&] { return monitor.firstSoundSeen(); }, 15000)) {
            const double ms = double(monitor.firstSoundNs() - t0) / 1e6;
            p.ms.push_back(ms);
            std::printf("  %-9s %7.1f ms\n", p.name, ms);
        } else {
            ++p.failures;
            std::printf("  %-9s no sound within 15 s\n", p.name);
        }
        std::fflush(stdout);
        waitUntil([] { return false; }, 300);
        p.stop();
    };

    std::printf("first audio after the address is set: %s\n", qPrintable(url));
    // One round that is not counted: the first stream the sound server ever gets comes
    // out about 0.7 s late whichever player plays it.
    std::printf("warm-up (not counted)\n");
    for (Player& p : players) {
        measure(p);
        p.ms.clear();
        p.failures = 0;
    }
    for (int rep = 0; rep < reps; ++rep) {
        std::printf("run %d\n", rep + 1);
        // Alternate who goes first, so that neither always meets a warmer server.
        if (rep % 2 == 0) {
            measure(players[0]);
            measure(players[1]);
        } else {
            measure(players[1]);
            measure(players[0]);
        }
    }

    if (players[0].ms.empty() || players[1].ms.empty()) {
        std::printf("not enough measurements (failures: velmoria %d, mpv %d)\n",
                    players[0].failures, players[1].failures);
        return 1;
    }
    const double oursMedian = median(players[0].ms);
    const double mpvMedian = median(players[1].ms);
    std::printf("velmoria mediaplayer.so  median %7.1f ms  [%s]\n", oursMedian, qPrintable(list(players[0].ms)));
    std::printf("mpv idle + loadfile      median %7.1f ms  [%s]\n", mpvMedian, qPrintable(list(players[1].ms)));
    std::printf("ratio velmoria / mpv     %.2f\n", oursMedian / mpvMedian);
    return 0;
}
