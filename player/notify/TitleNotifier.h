// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QString>
#include <functional>

class INotifications;
class IRegistry;

// One quiet notification per new title, with the channel's flag; none while the
// player's window is active, none when the user turned them off.
class TitleNotifier {
public:
    // notifications may be nullptr (no desktop service); windowActive tells whether the
    // user is looking at the player.
    TitleNotifier(INotifications* notifications, IRegistry& registry, std::function<bool()> windowActive);

    void titleBegan(const QString& title, const QString& channel, const QImage& flag);

    bool enabled();
    void setEnabled(bool on);

    static const QString kKey;     // in the user's hive
    static const QString kValue;

private:
    INotifications* m_notifications;
    IRegistry& m_registry;
    std::function<bool()> m_windowActive;
};
