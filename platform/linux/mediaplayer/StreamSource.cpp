// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/StreamSource.h"

#include "platform/linux/mediaplayer/StreamRecorder.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
constexpr qint64 kChunk = 64 * 1024;

void keepEnd(QByteArray& record, const QByteArray& more, qsizetype keep)
{
    record += more;
    if (record.size() > keep)
        record.remove(0, record.size() - keep);
}
} // namespace

bool StreamSource::trimmableType(const QByteArray& contentType)
{
    const QByteArray t = contentType.split(';').value(0).trimmed().toLower();
    return t == "audio/mpeg" || t == "audio/mp3" || t == "audio/mpeg3" || t == "audio/aac" || t == "audio/aacp" ||
           t == "audio/x-aac";
}

StreamSource::StreamSource(StreamRequest request, HeardRecord heard)
    : m_request(std::move(request)), m_net(m_cancel)
{
    if (heard.address == m_request.address) {
        m_heard = std::move(heard);
        m_heard.finite = false;
    }
    m_heard.address = m_request.address;
}

void StreamSource::start(Callbacks callbacks)
{
    std::lock_guard join(m_joinMutex);
    if (m_thread.joinable() || m_cancel)
        return;
    m_callbacks = std::move(callbacks);
    m_thread = std::thread([this] { run(); });
    // Named apart from the window's thread, so that its cost shows where it is.
    pthread_setname_np(m_thread.native_handle(), "velmoria-line");
}

StreamSource::~StreamSource()
{
    shutdown();
}

StreamSource::State StreamSource::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

QString StreamSource::title() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

HeardRecord StreamSource::heard() const
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

void StreamSource::record(std::shared_ptr<StreamRecorder> recorder)
{
    std::lock_guard lock(m_mutex);
    m_recorder = std::move(recorder);
}

void StreamSource::setState(State state)
{
    const bool wasOpening = [&] {
        std::lock_guard lock(m_mutex);
        const bool was = m_state == State::Opening;
        m_state = state;
        return was;
    }();
    m_changed.notify_all();
    if (wasOpening && state != State::Opening && m_callbacks.opened)
        m_callbacks.opened();
}

void StreamSource::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_changed.notify_all();
}

void StreamSource::shutdown()
{
    std::lock_guard join(m_joinMutex);
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

qint64 StreamSource::read(char* buffer, qint64 size)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] {
        return m_cancel || m_readAt < m_buffer.size() || m_spool.size() > 0 || m_state == State::Ended;
    });
    if (m_cancel)
        return -1;
    QList<TitleQueue::Entry> reached;
    qint64 n = qMin<qint64>(size, m_buffer.size() - m_readAt);
    if (n > 0) {
        reached = skipTo(m_memStart);
        std::memcpy(buffer, m_buffer.constData() + m_readAt, static_cast<size_t>(n));
        m_readAt += n;
        m_memStart += n;
        if (m_readAt >= m_buffer.size() / 2) {
            m_buffer.remove(0, m_readAt);
            m_readAt = 0;
        }
    } else if (m_spool.size() > 0) {
        reached = skipTo(m_spoolStart);
        const QByteArray got = m_spool.take(size);
        n = got.size();
        if (n > 0)
            std::memcpy(buffer, got.constData(), static_cast<size_t>(n));
        m_spoolStart += n;
    }
    if (n <= 0)
        return 0;
    reached += account(buffer, n);
    lock.unlock();
    m_changed.notify_all();
    if (m_callbacks.titleReached)
        for (const TitleQueue::Entry& e : std::as_const(reached))
            m_callbacks.titleReached(e.title, e.at);
    return n;
}

QList<TitleQueue::Entry> StreamSource::skipTo(qint64 at)
{
    // Bytes dropped unread: their titles are passed where the core goes on.
    if (at <= m_readTotal)
        return {};
    QList<TitleQueue::Entry> passed = m_titlesAhead.takeUpTo(at - 1);
    for (TitleQueue::Entry& e : passed)
        e.at = m_readClock.millis();
    m_readTotal = at;
    return passed;
}

QList<TitleQueue::Entry> StreamSource::account(const char* data, qint64 n)
{
    // The core's playing time where each title begins, from the frames before it.
    QList<TitleQueue::Entry> reached;
    qint64 done = 0;
    const QList<TitleQueue::Entry> passed = m_titlesAhead.takeUpTo(m_readTotal + n - 1);
    for (const TitleQueue::Entry& e : passed) {
        const qint64 upTo = qBound<qint64>(done, e.at - m_readTotal, n);
        m_readClock.feed(data + done, upTo - done);
        done = upTo;
        reached.append(TitleQueue::Entry{m_readClock.millis(), e.title});
    }
    m_readClock.feed(data + done, n - done);
    m_readTotal += n;
    return reached;
}

void StreamSource::hold(const QString& folder, qint64 capacity)
{
    {
        std::lock_guard lock(m_mutex);
        m_holdFolder = folder;
        m_holdCapacity = capacity;
        m_spoolFailed = false;
    }
    m_changed.notify_all();
}

bool StreamSource::holding() const
{
    std::lock_guard lock(m_mutex);
    return !m_holdFolder.isEmpty();
}

QString StreamSource::spoolFile() const
{
    std::lock_guard lock(m_mutex);
    return m_spool.fileName();
}

void StreamSource::skipToLive()
{
    {
        std::lock_guard lock(m_mutex);
        m_buffer.clear();
        m_readAt = 0;
        m_memStart = m_pushed;
        m_spool.remove();
        m_spoolStart = m_pushed;
        m_holdFolder.clear();
    }
    m_changed.notify_all();
}

bool StreamSource::pushToSpool(const QByteArray& data)
{
    // Under m_mutex. Once the spool has bytes, every newer byte goes after them.
    if (!m_spool.isOpen()) {
        const qint64 rate = m_rateClock.bytesPerSecond() > 0 ? m_rateClock.bytesPerSecond() : kUnknownRate;
        const qint64 capacity = m_holdCapacity > 0 ? m_holdCapacity : rate * kHoldSeconds;
        if (!m_spool.open(m_holdFolder, qMin(kMaxHold, capacity))) {
            m_spoolFailed = true;
            return false;
        }
    }
    if (m_spool.append(data) < 0) {
        m_spoolFailed = true;
        return false;
    }
    m_spoolStart = m_pushed + data.size() - m_spool.size();
    return true;
}

bool StreamSource::push(const QByteArray& data)
{
    if (data.isEmpty())
        return true;
    {
        std::unique_lock lock(m_mutex);
        m_rateClock.feed(data);
        const auto spooling = [&] { return m_spool.size() > 0 || (!m_holdFolder.isEmpty() && !m_spoolFailed); };
        // Only as fast as the core takes it; held, on disk.
        m_changed.wait(lock, [&] { return m_cancel || m_buffer.size() - m_readAt < kAhead || spooling(); });
        if (m_cancel)
            return false;
        if (!spooling() || !pushToSpool(data)) {
            m_changed.wait(lock, [&] { return m_cancel || m_buffer.size() - m_readAt < kAhead; });
            if (m_cancel)
                return false;
            if (m_readAt >= m_buffer.size())
                m_memStart = m_pushed;
            m_buffer += data;
        }
        m_pushed += data.size();
        keepEnd(m_heard.tail, data, kKeepHeard);
    }
    m_changed.notify_all();
    return true;
}

bool StreamSource::pause(int ms)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_cancel.load(); });
}

void StreamSource::take(QByteArray data)
{
    const QString title = m_net.title();
    bool newTitle = false;
    {
        std::lock_guard lock(m_mutex);
        if (title != m_title) {
            m_title = title;
            newTitle = true;
            // It begins with the bytes of this read.
            m_titlesAhead.add(m_pushed, title);
        }
        if (m_heard.first.size() < kFirst && !m_checkFile)
            m_heard.first += data.left(kFirst - m_heard.first.size());
    }
    if (newTitle && m_callbacks.title)
        m_callbacks.title(title);
    if (m_checkFile) {
        m_lineStart += data;
        const qsizetype need = qMin(kFirst, m_heard.first.size());
        if (m_lineStart.size() < need)
            return;
        m_checkFile = false;
        data = std::exchange(m_lineStart, QByteArray());
        if (need > 0 && data.left(need) == m_heard.first.left(need)) {
            // The same start again: a file, which has ended for good.
            std::lock_guard lock(m_mutex);
            m_heard.finite = true;
            m_net.close();
            return;
        }
    }
    const QByteArray fresh = m_trim ? m_trim->feed(data) : data;
    std::shared_ptr<StreamRecorder> recorder;
    {
        std::lock_guard lock(m_mutex);
        recorder = m_recorder;
    }
    if (recorder)
        recorder->feed(fresh, title);
    if (!fresh.isEmpty() && m_bridging) {
        m_bridging = false;
        if (m_callbacks.bridging)
            m_callbacks.bridging(false);
    }
    push(fresh);
}

void StreamSource::run()
{
    if (!m_net.open(m_request)) {
        setState(State::NotForUs);
        return;
    }
    if (m_net.hasLength() || !trimmableType(m_net.contentType())) {
        m_net.close();
        setState(State::NotForUs);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_heard.tail.isEmpty())
            m_trim.emplace(m_heard.tail);
    }
    setState(State::Live);
    m_lastByte = std::chrono::steady_clock::now();
    QByteArray chunk(kChunk, Qt::Uninitialized);
    while (!m_cancel) {
        const qint64 got = m_net.read(chunk.data(), chunk.size());
        if (got > 0) {
            m_lastByte = std::chrono::steady_clock::now();
            take(QByteArray(chunk.constData(), got));
            if (m_heard.finite)
                break;
            continue;
        }
        if (m_cancel)
            break;
        // Held back while looking for the overlap, or while telling a file: the core gets it.
        if (m_trim)
            push(m_trim->finish());
        push(std::exchange(m_lineStart, QByteArray()));
        m_checkFile = false;
        if (!m_adopted || !bridge())
            break;
    }
    // A drop that could not be bridged stays announced until the core reaches the end.
    m_net.close();
    setState(State::Ended);
}

bool StreamSource::bridge()
{
    // Counted from the last byte that came: a server that answers and then sends nothing
    // is not bridged for ever.
    const auto since = std::chrono::steady_clock::now() - m_lastByte;
    m_bridging = true;
    if (m_callbacks.bridging)
        m_callbacks.bridging(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBridgeMs) -
                       std::chrono::duration_cast<std::chrono::milliseconds>(since);
    int wait = 0;
    int tries = 0;
    while (!m_cancel && std::chrono::steady_clock::now() < until) {
        ++tries;
        if (wait > 0 && !pause(wait))
            return false;
        wait = qMin(qMax(wait * 2, 200), 1000);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        StreamRequest again = m_request;
        again.timeoutMs = static_cast<int>(std::clamp<long long>(left.count(), 100, m_request.timeoutMs));
        if (!m_net.open(again))
            continue;
        if (m_net.hasLength() || !trimmableType(m_net.contentType())) {
            m_net.close();
            return false;
        }
        std::lock_guard lock(m_mutex);
        m_trim.emplace(m_heard.tail);
        // An answer that is there again at once may be a file served again from its start;
        // a station that went away and came back is not (an encoder restarted on the same
        // playlist sends the same first bytes too).
        m_checkFile = tries == 1 && !m_heard.first.isEmpty();
        m_lineStart.clear();
        return true;
    }
    return false;
}
