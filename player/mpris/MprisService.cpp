// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/mpris/MprisService.h"

#include "player/mpris/MprisAdaptors.h"
#include "player/mpris/MprisPlayer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

const QString MprisService::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.velmoria");
const QString MprisService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

MprisService::MprisService(IMprisHost& host, QObject* parent) : QObject(parent), m_player(new MprisPlayer(host, this))
{
    new MprisRootAdaptor(this, *m_player);
    new MprisPlayerAdaptor(this, *m_player);
    connect(m_player, &MprisPlayer::propertiesChanged, this, &MprisService::announce);
}

MprisService::~MprisService()
{
    if (!m_registered) return;
    m_bus.unregisterObject(kObjectPath);
    m_bus.unregisterService(kServiceName);
}

namespace {
// The user's session bus: the address the session hands out, else the user's bus socket.
// Never one started on the way (autolaunch), which would outlive the player.
QDBusConnection sessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return QDBusConnection::sessionBus();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || !QFileInfo(socket).exists()) return QDBusConnection(QString());
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket, QStringLiteral("velmoria-session"));
}
}

bool MprisService::start()
{
    if (m_registered) return true;
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) return false;
    if (!bus.registerService(kServiceName)) {
        bus.unregisterObject(kObjectPath);
        return false;
    }
    m_bus = bus;
    m_registered = true;
    return true;
}

void MprisService::announce(const QString& interfaceName, const QVariantMap& changed)
{
    if (!m_registered) return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interfaceName << changed << QStringList();
    m_bus.send(signal);
}
