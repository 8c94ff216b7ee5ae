// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/mediaplayer/ReconnectSchedule.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpSocket;

// Tries a live stream that ended on its own again, on the reconnect schedule. While it
// waits it knocks at the stream's server twice a second: when a server that refused
// starts to accept, the next try goes at once instead of at the end of a long wait.
class StreamReconnect : public QObject {
    Q_OBJECT
public:
    // retry opens the stream again; its end (or its sound) is reported back here.
    explicit StreamReconnect(std::function<void()> retry, QObject* parent = nullptr);
    ~StreamReconnect() override;

    // The stream (or the last try) ended: plans the next try; false when the tries are
    // over, and then it is no longer active.
    bool dropped(const QString& address, bool throughProxy);
    void recovered();   // sound again
    void cancel();      // stop, a new address, close
    bool active() const { return m_active; }

private:
    void tryNow();
    void knock();

    std::function<void()> m_retry;
    ReconnectSchedule m_schedule;
    QElapsedTimer m_sinceDrop;
    QTimer m_wait;
    QTimer m_knock;
    QTcpSocket* m_socket = nullptr;
    QString m_host;
    quint16 m_port = 0;
    bool m_active = false;
    bool m_refused = false;   // the last knock found nobody listening
};
