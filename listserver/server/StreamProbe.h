// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One look at a station's address: does it give audio within the deadline? Ok when a 2xx
// answer brings bytes of an audio or video type, or bytes that look like MP3, AAC or Ogg;
// a playlist answer is followed once to its first entry (an HLS list is itself a stream).
// What is read is capped, and the whole look ends at the deadline.
class StreamProbe : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int deadlineMs = 10000;
        qint64 maxBytes = 64 * 1024;
        int maxRedirects = 5;
    };

    StreamProbe(QNetworkAccessManager& net, const QString& address, Limits limits, QObject* parent = nullptr);
    ~StreamProbe() override;
    void start();

    // Whether bytes look like the start of an MP3, AAC (ADTS) or Ogg stream.
    static bool looksLikeAudio(const QByteArray& bytes);

signals:
    void finished(bool ok, const QString& reason);

private:
    void open(const QUrl& url);
    void onData();
    void onFinished();
    void decide(bool ended);
    void followPlaylist();
    void redirect();
    void reopen(const QUrl& url);
    void finish(bool ok, const QString& reason);
    bool isPlaylist() const;

    QNetworkAccessManager& m_net;
    QString m_address;
    Limits m_limits;
    QTimer m_deadline;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    QByteArray m_body;
    int m_redirects = 0;
    bool m_followed = false;
    bool m_done = false;
};
