// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/inhibit/SessionInhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kCallTimeoutMs = 10000;
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");

QDBusConnection userSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return QDBusConnection::sessionBus();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || !QFileInfo(socket).exists()) return QDBusConnection(QString());
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket, QStringLiteral("velmoria-session"));
}
}

SessionInhibitor::SessionInhibitor(QDBusConnection system, QDBusConnection session, QObject* parent)
    : QObject(parent), m_system(std::move(system)), m_session(std::move(session))
{
}

SessionInhibitor::~SessionInhibitor() { release(); }

SessionInhibitor* SessionInhibitor::forEnvironment(QObject* parent)
{
    const QString address = qEnvironmentVariable("VELMORIA_INHIBIT_BUS");
    if (!address.isEmpty()) {
        const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("velmoria-inhibit"));
        return new SessionInhibitor(bus, bus, parent);
    }
    // The system bus only where its socket is: asking for it elsewhere only fails.
    const QString system = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    const bool systemThere = !system.isEmpty() || QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket"))
                             || QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
    return new SessionInhibitor(systemThere ? QDBusConnection::systemBus() : QDBusConnection(QString()),
                                userSessionBus(), parent);
}

void SessionInhibitor::hold(const QString& reason)
{
    m_want = true;
    m_reason = reason;
    if (held() || m_pending) return;
    ask();
}

void SessionInhibitor::release()
{
    m_want = false;
    const int fd = m_fd;
    const QString request = m_portalRequest;
    m_fd = -1;
    m_portalRequest.clear();
    let(fd, request);
}

void SessionInhibitor::let(int fd, const QString& portalRequest)
{
    if (fd >= 0) ::close(fd);
    if (!portalRequest.isEmpty() && m_session.isConnected())
        m_session.send(QDBusMessage::createMethodCall(kPortalService, portalRequest,
                                                      QStringLiteral("org.freedesktop.portal.Request"),
                                                      QStringLiteral("Close")));
}

void SessionInhibitor::ask()
{
    m_askedReason = m_reason;
    if (m_system.isConnected()) askLogind();
    else askPortal();
}

void SessionInhibitor::askLogind()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Velmoria") << m_askedReason << QStringLiteral("block");
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError() || !reply.value().isValid()) {
            askPortal();
            return;
        }
        // Ours alone, and never handed down to a program the player starts.
        answered(::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0), QString());
    });
}

void SessionInhibitor::askPortal()
{
    if (!m_session.isConnected()) {
        m_pending = false;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                       QStringLiteral("Inhibit"));
    // Flags: 4 suspend, 8 idle.
    call << QString() << 12u << QVariantMap{{QStringLiteral("reason"), m_askedReason}};
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_session.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError() || reply.value().path().isEmpty()) {
            m_pending = false;
            return;
        }
        answered(-1, reply.value().path());
    });
}

void SessionInhibitor::answered(int fd, const QString& portalRequest)
{
    m_pending = false;
    if (fd < 0 && portalRequest.isEmpty()) return;
    // Stopped while asking, or another channel by now: this lock is not the one wanted.
    if (!m_want || m_askedReason != m_reason) {
        let(fd, portalRequest);
        if (m_want) ask();
        return;
    }
    m_fd = fd;
    m_portalRequest = portalRequest;
}
