// SPDX-License-Identifier: GPL-3.0-or-later
// The title history window on a history of 100,000 titles: opened until its first rows
// are painted, and a search typed until its rows are painted; the peer is the sqlite3
// command running the window's own queries on the same file (its process start
// included, as a user at a terminal has it). Medians of the rounds, and their ratio.
//
//   xvfb-run -a bench_title_history [rounds] [entries]
#include "platform/IMessageBox.h"
#include "player/history/TitleHistoryModel.h"
#include "player/history/TitleHistoryStore.h"
#include "player/history/TitleHistoryWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class SilentBox : public IMessageBox {
public:
    void show(QWidget*, MessageIcon, const QString&, const QString&) override {}
    void beep() override {}
};

// Waits until the widget has been painted once more.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
    void wait()
    {
        while (!painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const char* const kWords[] = {"Juniper", "Lantern", "Quartz", "Harbour", "Meadow", "Cobalt", "Ember", "Willow",
                              "Summit", "Velvet", "Orchid", "Falcon", "Drift", "Morning", "Evening", "Tide"};

void fill(const QString& path, int entries)
{
    TitleHistoryStore store(QStringLiteral("bench-fill"));
    store.open(path, true);
    QSqlQuery(QSqlDatabase::database(QStringLiteral("bench-fill"))).exec(QStringLiteral("BEGIN"));
    const qint64 start = 1700000000000;
    for (int i = 0; i < entries; ++i) {
        // About one title in a hundred holds "juniper" (the searched word), never twice.
        const QString title = QStringLiteral("Artist %1 - %2 %3 %4").arg(i % 997).arg(QLatin1String(kWords[(i / 7) % 15 + 1]))
                                  .arg(QLatin1String(i % 100 == 0 ? "Juniper" : kWords[(i / 3) % 15 + 1])).arg(i);
        store.add(TitleEntry{0, title, QStringLiteral("Channel %1").arg(i % 40), QStringLiteral("Country %1").arg(i % 9),
                             QStringLiteral("http://radio.example/%1").arg(i % 40), start + qint64(i) * 200000, 180});
    }
    QSqlQuery(QSqlDatabase::database(QStringLiteral("bench-fill"))).exec(QStringLiteral("COMMIT"));
}

// The query as the window runs it, its bound values written in.
QString sqlOf(const QString& text)
{
    const QString match = TitleHistoryStore::matchExpression(text);
    const QString cols = QStringLiteral("t.id, t.title, t.channel, t.country, t.address, t.started, t.heard");
    if (match.isEmpty()) return QStringLiteral("SELECT %1 FROM titles t ORDER BY t.started DESC, t.id DESC LIMIT 256;").arg(cols);
    QString quoted = match;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("SELECT %1 FROM titles_fts f JOIN titles t ON t.id = f.rowid WHERE titles_fts MATCH '%2'"
                          " ORDER BY t.started DESC, t.id DESC LIMIT 256;").arg(cols, quoted);
}

double peer(const QString& path, const QString& sql)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), path, sql});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    return t.nsecsElapsed() / 1e6;
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int entries = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("title-history.sqlite"));
    QElapsedTimer made;
    made.start();
    fill(path, entries);
    std::printf("history of %d titles written in %.0f ms\n", entries, made.nsecsElapsed() / 1e6);
    const QString word = QStringLiteral("junip");

    SilentBox box;
    std::vector<double> open, search, peerOpen, peerSearch;
    int found = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        auto* window = new TitleHistoryWindow(path, nullptr, box);
        auto* view = window->findChild<QTableView*>(QStringLiteral("titles"));
        PaintWatch first(view->viewport());
        window->show();
        first.wait();
        open.push_back(t.nsecsElapsed() / 1e6);

        auto* line = window->findChild<QLineEdit*>(QStringLiteral("search"));
        PaintWatch answered(view->viewport());
        t.restart();
        line->setText(word);
        window->refresh();   // as the pause in typing runs it
        answered.wait();
        search.push_back(t.nsecsElapsed() / 1e6);
        found = window->model().rowCount();
        delete window;

        peerOpen.push_back(peer(path, sqlOf(QString())));
        peerSearch.push_back(peer(path, sqlOf(word)));
    }
    std::printf("(search \"%s\": %d rows fetched first, of about %d)\n", qPrintable(word), found, entries / 100);
    std::printf("%-48s %10s %10s %7s\n", "measure", "velmoria", "sqlite3", "ratio");
    const auto line = [](const char* what, double a, double b) {
        std::printf("%-48s %7.1f ms %7.1f ms %7.2f\n", what, a, b, b > 0 ? a / b : 0.0);
    };
    line("history window opened, first rows painted", median(open), median(peerOpen));
    line("search answered, its rows painted", median(search), median(peerSearch));
    return 0;
}
