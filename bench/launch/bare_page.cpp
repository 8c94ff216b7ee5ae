// SPDX-License-Identifier: GPL-3.0-or-later
// The peer of the launch and memory benchmarks: the least a Qt program needs to show a
// web page, the same channel list page at the same size in a window of its own.
//   bare_page <address>
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("bare page"));
    view.resize(262, 403);
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
