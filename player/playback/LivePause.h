// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAction;
class QMenu;
class QWidget;
struct MainControls;

// Pausing live radio from the main window: the View menu's "Pause" and "Live" rows, the
// Space key and the desktop's media controls all come here. The player keeps the station
// coming while paused; Play goes on where the sound stopped, Live to what is sent now.
class LivePause {
public:
    explicit LivePause(MainControls& controls) : m_c(controls) {}

    // Appends a separator, "Pause" (checked while paused) and "Live" to the View menu.
    void AddMenuRows(QMenu& view);
    bool Pause();
    bool Resume();
    bool Live();
    void Toggle();
    // The rows as the player stands now: enabled only while something plays or waits.
    void SyncMenu();
    // Space belongs to the window unless the widget it goes to uses it itself (a button
    // presses on it, a text field types it).
    static bool SpaceIsOurs(const QWidget* target);

    QAction* mnuPause = nullptr;
    QAction* mnuLive = nullptr;

private:
    MainControls& m_c;
};
