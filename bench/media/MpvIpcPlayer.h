// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLocalSocket>
#include <QObject>
#include <QProcess>
#include <QString>

// The mpv command-line player, started idle once and driven through its IPC socket.
class MpvIpcPlayer : public QObject {
    Q_OBJECT
public:
    MpvIpcPlayer(const QString& socketPath, QObject* parent = nullptr);
    ~MpvIpcPlayer() override;

    bool start();
    bool loadfile(const QString& url);
    bool stop();

private:
    bool send(const QByteArray& json);

    QString m_socketPath;
    QProcess m_mpv;
    QLocalSocket m_socket;
};
