// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/inhibit/IInhibitor.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The session's sleep and idle lock over D-Bus: logind's Inhibit on the system bus,
// whose answer is a file descriptor held as long as the lock (it closes with the
// process, also when killed); without logind, the desktop portal's Inhibit on the
// session bus. Neither there: nothing, silently. The calls never wait on the window's
// thread.
class SessionInhibitor : public QObject, public IInhibitor {
    Q_OBJECT
public:
    // Either bus may be unconnected.
    SessionInhibitor(QDBusConnection system, QDBusConnection session, QObject* parent = nullptr);
    ~SessionInhibitor() override;

    // The buses of the program: VELMORIA_INHIBIT_BUS=<address> for both (tests), else
    // the system bus and the user's session bus (never one started on the way).
    static SessionInhibitor* forEnvironment(QObject* parent = nullptr);

    void hold(const QString& reason) override;
    void release() override;
    bool held() const { return m_fd >= 0 || !m_portalRequest.isEmpty(); }

private:
    void ask();
    void askLogind();
    void askPortal();
    void answered(int fd, const QString& portalRequest);
    void let(int fd, const QString& portalRequest);

    QDBusConnection m_system;
    QDBusConnection m_session;
    bool m_want = false;
    bool m_pending = false;
    QString m_reason;
    QString m_askedReason;
    int m_fd = -1;
    QString m_portalRequest;
};
