// SPDX-License-Identifier: GPL-3.0-or-later
// Time per progress-bar tick (the main window sets Min, Max and Value every 50 ms)
// and per slider drag step, each beside a peer: the same pixels drawn the plainest
// way (one fill of the bar, one fill of the slider's track), so the ratio says how
// much the control costs over the least a redraw must do.
//
//   bench_controls                        Google Benchmark run
//   bench_controls --ticks N progress|slider
//                                         N steps and nothing else, for callgrind
//                                         (see callgrind.sh)
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstring>

#include "tests/unit/controls/HostForms.h"
#include "controls/PropertyBag.h"
#include "controls/QxProgress.h"
#include "controls/Slider.h"

namespace {

QPixmap progressPicture()
{
    QImage img(129, 3, QImage::Format_RGB32);
    for (int x = 0; x < 129; ++x)
        for (int y = 0; y < 3; ++y) img.setPixel(x, y, qRgb(60 + x, 90, 200 - x));
    return QPixmap::fromImage(img);
}

// The main window's bar as its layout restores it.
struct HostBar {
    QxProgress bar;
    HostBar()
    {
        bar.ReadProperties(hostBarForm(progressPicture()));
        bar.resize(804, 3);
        bar.show();
        QCoreApplication::processEvents();
    }
    // One timer tick of a stream 600 s long at position `pos`, then the window paints.
    void tick(int pos)
    {
        bar.setMin(0);
        bar.setMax(600);
        bar.setValue(pos % 600);
        QCoreApplication::processEvents();
    }
};

struct VolumeSlider {
    Slider slider;
    VolumeSlider()
    {
        slider.ReadProperties(volumeSliderForm());
        slider.resize(166, 20);
        slider.show();
        QCoreApplication::processEvents();
    }
    void step(int i)
    {
        const QPointF pos(20 + i % 120, 10);
        QMouseEvent e(QEvent::MouseMove, pos, slider.mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &e);
    }
};

void BM_ProgressTick(benchmark::State& state)
{
    HostBar host;
    int pos = 0;
    for (auto _ : state) host.tick(pos++);
}
BENCHMARK(BM_ProgressTick);

void BM_ProgressTickPeer(benchmark::State& state)
{
    QImage bar(804, 3, QImage::Format_RGB32);
    int pos = 0;
    for (auto _ : state) {
        QPainter p(&bar);
        p.fillRect(bar.rect(), Qt::black);
        p.fillRect(0, 0, 804 * (pos++ % 600) / 600, 3, QColor(61, 90, 199));
        benchmark::DoNotOptimize(bar.constBits());
    }
}
BENCHMARK(BM_ProgressTickPeer);

void BM_SliderDragStep(benchmark::State& state)
{
    VolumeSlider host;
    int i = 0;
    for (auto _ : state) host.step(i++);
}
BENCHMARK(BM_SliderDragStep);

void BM_SliderDragStepPeer(benchmark::State& state)
{
    QImage track(166, 20, QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        const int h = 10 + i++ % 120;
        QPainter p(&track);
        p.fillRect(0, 0, h, 20, QColor(108, 118, 130));
        p.fillRect(h, 0, 166 - h, 20, Qt::black);
        benchmark::DoNotOptimize(track.constBits());
    }
}
BENCHMARK(BM_SliderDragStepPeer);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--ticks") == 0) {
        const int n = std::atoi(argv[2]);
        if (std::strcmp(argv[3], "progress") == 0) {
            HostBar host;
            for (int i = 0; i < n; ++i) host.tick(i);
        } else {
            VolumeSlider host;
            for (int i = 0; i < n; ++i) host.step(i);
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
