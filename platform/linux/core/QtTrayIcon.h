// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ITrayIcon.h"

#include <QObject>
#include <memory>

class QSystemTrayIcon;

// The notification icon through QSystemTrayIcon, which speaks both trays of Linux
// desktops: StatusNotifierItem over D-Bus when a watcher is registered on the session
// bus, else the XEmbed system tray. XEmbed gives the double click; a StatusNotifierItem
// host has none and sends its primary activation instead, which counts as one.
class QtTrayIcon : public QObject, public ITrayIcon {
    Q_OBJECT
public:
    QtTrayIcon();
    ~QtTrayIcon() override;

    bool available() const override;
    bool add(const QIcon& icon, const QString& tip) override;
    bool remove() override;
    bool setTip(const QString& tip) override;
    void setHandler(Handler handler) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    Handler m_handler;
    bool m_statusNotifier = false;
};
