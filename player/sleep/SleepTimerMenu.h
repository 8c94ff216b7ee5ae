// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class SleepTimer;

// The Tools menu's "Sleep Timer" submenu, after a separator at the menu's end: one row
// per length and "Off", checked as one group; the row of a timer that has run out or
// was cancelled gives its check back to "Off".
class SleepTimerMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinutes[5] = {15, 30, 45, 60, 90};
    static constexpr int kOff = 5;   // index of "Off" in mnuSleep

    SleepTimerMenu(QMenu& mTools, SleepTimer& timer);

    QMenu* mSleep = nullptr;
    QList<QAction*> mnuSleep;   // "15 minutes" ... "90 minutes", "Off"

private:
    SleepTimer& m_timer;
    QActionGroup* m_group = nullptr;
};
