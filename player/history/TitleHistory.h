// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/history/TitleHistoryRecorder.h"
#include "player/notify/TitleNotifier.h"
#include "player/playback/ITitleListener.h"

#include <QObject>
#include <QPointer>
#include <memory>

struct MainControls;
struct PlayerPlatform;
class QAction;
class QWidget;
class TitleHistoryWindow;
class TitleHistoryWriter;

// The main window's title history and title notifications: what the stations announce
// is kept and, when the user looks elsewhere, shown; "Title History..." in the File menu
// and "Title notifications" in the Settings menu.
class TitleHistory : public QObject, public ITitleListener {
    Q_OBJECT
public:
    TitleHistory(MainControls& controls, PlayerPlatform& platform, QWidget* window);
    ~TitleHistory() override;

    void titleChanged(const QString& title) override;
    void playStateChanged(int state) override;

    void showWindow();
    TitleHistoryWindow* historyWindow() const;
    TitleHistoryWriter* writer() const { return m_writer.get(); }
    QString path() const { return m_path; }
    static QString fileIn(const QString& dataFolder);

    QAction* historyRow = nullptr;
    QAction* notificationsRow = nullptr;

private:
    void addMenuRows();
    TitleHistoryRecorder::Where where() const;

    MainControls& m_c;
    PlayerPlatform& m_platform;
    QWidget* m_window;
    QString m_path;
    std::unique_ptr<TitleHistoryWriter> m_writer;
    std::unique_ptr<ITitleHistorySink> m_nowhere;   // when there is no file to write
    std::unique_ptr<TitleHistoryRecorder> m_recorder;
    TitleNotifier m_notifier;
    QPointer<QWidget> m_historyWindow;
    bool m_toldSetAside = false;
};
