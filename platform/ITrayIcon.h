// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>
#include <QPoint>
#include <QString>
#include <functional>

// The program's icon in the desktop's notification area. Mouse actions on the icon
// reach the owner as the window messages the system knows them by.
class ITrayIcon {
public:
    static constexpr int msgLeftDoubleClick = 515;   // restores, as does a tray's "activate"
    static constexpr int msgRightButtonUp = 517;     // opens the icon's menu
    using Handler = std::function<void(int message, QPoint globalPos)>;

    virtual ~ITrayIcon() = default;
    // Whether a notification area is there to show an icon now.
    virtual bool available() const = 0;
    // Shows the icon with its tip; false when the desktop has no place for it.
    virtual bool add(const QIcon& icon, const QString& tip) = 0;
    virtual bool remove() = 0;
    // A new tip for the icon shown; false when none is shown.
    virtual bool setTip(const QString& tip) { (void)tip; return false; }
    virtual void setHandler(Handler handler) = 0;
};
