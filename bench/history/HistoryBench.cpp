// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the Open URL dialog with a long history: the file read into the address box
// and its repeats dropped, as the dialog's load does. The peer does the same reading
// and then drops repeats the plain way, comparing each entry with every one kept so far.
//
//   QT_QPA_PLATFORM=offscreen bench_history
//
// The peer's time grows with the square of the entries: it is run up to 20,000 only;
// its 100,000 would take minutes.
#include "player/dialogs/ComboList.h"
#include "player/dialogs/RemoveDuplicates.h"
#include "player/dialogs/UrlHistory.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QStringListModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// n entries, every tenth a repeat of an earlier one in other letter case.
QString historyFile(QTemporaryDir& dir, int n)
{
    const QString path = dir.path() + QStringLiteral("/Velmoria.his");
    QByteArray data;
    for (int i = 0; i < n; ++i) {
        const QByteArray entry = i % 10 == 9 ? QByteArray("HTTP://RADIO") + QByteArray::number(i / 2) + ".EXAMPLE.COM:8000/LIVE"
                                             : QByteArray("http://radio") + QByteArray::number(i) + ".example.com:8000/live";
        data += entry + "\r\n";
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
    return path;
}

// The same reading and refilling; only the search for repeats differs.
void naiveRemoveDuplicates(QComboBox& combo)
{
    QStringList kept;
    for (const QString& entry : ComboEntries(combo)) {
        bool seen = entry.isEmpty();
        for (const QString& k : kept) {
            if (k.compare(entry, Qt::CaseInsensitive) == 0) {
                seen = true;
                break;
            }
        }
        if (!seen) kept.append(entry);
    }
    SetComboEntries(combo, kept);
}

template <bool Naive>
void LoadAndDeduplicate(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = historyFile(dir, static_cast<int>(state.range(0)));
    qsizetype kept = 0;
    for (auto _ : state) {
        QComboBox combo;
        combo.setEditable(true);
        combo.setModel(new QStringListModel(&combo));   // as the dialog's address box
        combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        UrlHistory::HistoryLoad(combo, path);
        if constexpr (Naive)
            naiveRemoveDuplicates(combo);
        else
            RemoveDuplicates(combo);
        kept = combo.count();
    }
    state.counters["kept"] = static_cast<double>(kept);
}

void Ours(benchmark::State& state) { LoadAndDeduplicate<false>(state); }
void Naive(benchmark::State& state) { LoadAndDeduplicate<true>(state); }

BENCHMARK(Ours)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Naive)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
