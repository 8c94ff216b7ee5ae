#pragma once
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>

class StreamProxyServer;

// The player core's HTTP proxy on loopback, on a thread of its own: every stream goes
// through it, to the server or on to the proxy the user set. It exists so that a live
// stream, once reconnected, does not play the audio heard before the line dropped.
class StreamProxy {
public:
    StreamProxy();
    ~StreamProxy();
    StreamProxy(const StreamProxy&) = delete;
    StreamProxy& operator=(const StreamProxy&) = delete;

    bool start();
    // The address the core is to use as its proxy; empty when not started.
    QString address() const;
    // The user's proxy ("http://host:port"), or empty to go straight to the servers.
    void setUpstream(const QString& proxy);
    // Opens a line to a plain http address ahead of the core's request for it, which then
    // gets what arrived meanwhile at once. Unasked for, the line closes after kWarmMs.
    void warm(const QString& address);
    static constexpr int kWarmMs = 2000;
    // A new media: nothing heard before counts.
    void forgetHeard() { ++m_generation; }
    // Ends every line of the core at once, before returning. Lines opened ahead are not
    // the core's: the stop before a click must not end the line opened for that click.
    void dropAll();

private:
    QThread m_thread;
    StreamProxyServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QString m_upstreamHost;
    quint16 m_upstreamPort = 0;
    std::atomic<int> m_generation{0};
};
