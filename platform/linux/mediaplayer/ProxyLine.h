#pragma once
#include "platform/linux/mediaplayer/BurstTrim.h"
#include "platform/linux/mediaplayer/IcyFraming.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class HeardAudio;
class QTcpSocket;
class WarmLines;

// One request of the player core through the stream proxy: to the server (or to the
// user's proxy) and back, unchanged, except that a live stream after a reconnect loses
// the audio its listener already heard.
class ProxyLine : public QObject {
    Q_OBJECT
public:
    struct Context {
        QString upstreamHost;   // the user's proxy, or empty for a direct line
        quint16 upstreamPort = 0;
        int generation = 0;
        HeardAudio* heard = nullptr;
        WarmLines* warm = nullptr;
    };
    ProxyLine(QTcpSocket* client, std::function<Context()> context, QObject* parent);
    ~ProxyLine() override;
    void abort();
    // The address the core asked for (empty for a tunnel or before the request is read).
    const QString& address() const { return m_address; }

private:
    void readRequest();
    bool adoptWarmLine(const QList<QByteArray>& request);
    void watchUpstream();
    void readResponse();
    void pump();
    void tunnel();
    void upstreamGone();
    void fail();
    QByteArray passLive(const QByteArray& data);

    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_upstream;
    std::function<Context()> m_context;
    Context m_now;
    QByteArray m_head;         // a request or response head being read
    QByteArray m_toUpstream;   // written once the server is reached
    QByteArray m_early;        // the server's first bytes, from a line opened ahead
    QString m_address;
    bool m_connect = false;    // a tunnel, passed through blind
    bool m_answered = false;   // the response head went to the client
    bool m_live = false;
    bool m_reported = false;
    std::optional<IcySplitter> m_split;
    std::optional<IcyJoiner> m_join;
    std::optional<BurstTrim> m_trim;
};
