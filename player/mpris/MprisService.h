// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

class IMprisHost;
class MprisPlayer;

// The player on the session bus as org.mpris.MediaPlayer2.velmoria. Without a session
// bus it stays off the bus, silently; the player runs as before.
class MprisService : public QObject {
    Q_OBJECT
public:
    static const QString kServiceName;
    static const QString kObjectPath;

    explicit MprisService(IMprisHost& host, QObject* parent = nullptr);
    ~MprisService() override;

    // true when the player is on the bus under its name.
    bool start();
    MprisPlayer& player() { return *m_player; }
    // PropertiesChanged of another interface on the same object.
    void announceChange(const QString& interfaceName, const QVariantMap& changed) { announce(interfaceName, changed); }

private:
    void announce(const QString& interfaceName, const QVariantMap& changed);

    MprisPlayer* m_player;
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
};
