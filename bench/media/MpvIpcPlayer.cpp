// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/media/MpvIpcPlayer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

MpvIpcPlayer::MpvIpcPlayer(const QString& socketPath, QObject* parent)
    : QObject(parent), m_socketPath(socketPath)
{
}

MpvIpcPlayer::~MpvIpcPlayer()
{
    if (m_socket.state() == QLocalSocket::ConnectedState) {
        send(R"({"command":["quit"]})");
        m_socket.waitForBytesWritten(1000);
    }
    if (!m_mpv.waitForFinished(3000)) {
        m_mpv.kill();
        m_mpv.waitForFinished(2000);
    }
}

bool MpvIpcPlayer::start()
{
    // The same core settings as our control, so that only the players differ.
    m_mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mpv.setStandardOutputFile(QProcess::nullDevice());
    m_mpv.start(QStringLiteral("mpv"),
                {QStringLiteral("--idle=yes"), QStringLiteral("--no-config"),
                 QStringLiteral("--no-terminal"), QStringLiteral("--ytdl=no"),
                 QStringLiteral("--network-timeout=5"), QStringLiteral("--ao=pulse"),
                 QStringLiteral("--vo=null"), QStringLiteral("--force-window=no"),
                 QStringLiteral("--audio-client-name=mpv-bench"),
                 QStringLiteral("--input-ipc-server=") + m_socketPath});
    if (!m_mpv.waitForStarted(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        m_socket.connectToServer(m_socketPath);
        if (m_socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool MpvIpcPlayer::send(const QByteArray& json)
{
    if (m_socket.write(json + '\n') < 0)
        return false;
    m_socket.flush();
    return true;
}

bool MpvIpcPlayer::loadfile(const QString& url)
{
    const QJsonObject cmd{{QStringLiteral("command"),
                           QJsonArray{QStringLiteral("loadfile"), url, QStringLiteral("replace")}}};
    return send(QJsonDocument(cmd).toJson(QJsonDocument::Compact));
}

bool MpvIpcPlayer::stop()
{
    const bool ok = send(R"({"command":["stop"]})");
    m_socket.readAll();   // replies are of no interest
    return ok;
}
