// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/INotifications.h"

#include <QObject>
#include <optional>

// org.freedesktop.Notifications on the session bus: quiet (low urgency, no sound), each
// one replacing the one before by its id. Calls never wait for the service.
class DBusNotifications : public QObject, public INotifications {
    Q_OBJECT
public:
    explicit DBusNotifications(QObject* parent = nullptr);
    void show(const QString& summary, const QString& body, const QImage& picture) override;

private:
    struct Pending {
        QString summary;
        QString body;
        QImage picture;
    };
    void send(const Pending& note);

    quint32 m_lastId = 0;
    bool m_waiting = false;            // a call is on its way: its id is not known yet
    std::optional<Pending> m_next;     // the newest one asked for meanwhile
};
