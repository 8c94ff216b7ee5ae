// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/StreamSources.h"

StreamSources::StreamSources(QObject* parent) : QObject(parent)
{
    m_warmLife.setSingleShot(true);
    connect(&m_warmLife, &QTimer::timeout, this, &StreamSources::dropWarm);
}

StreamSources::~StreamSources()
{
    // Every source's thread ends here, so none of their reports can outlive this object.
    dropWarm();
    cutAll(true);
    for (const auto& source : std::as_const(m_resolving))
        source->shutdown();
}

std::shared_ptr<StreamSource> StreamSources::make(const StreamRequest& request, HeardRecord heard)
{
    // The reports come on the source's thread; this object takes them on its own.
    auto source = std::make_shared<StreamSource>(request, std::move(heard));
    StreamSource* raw = source.get();
    source->start({
        [this, raw] { QMetaObject::invokeMethod(this, [this, raw] { opened(raw); }, Qt::QueuedConnection); },
        [this](const QString& title) {
            QMetaObject::invokeMethod(this, [this, title] { emit titleChanged(title); }, Qt::QueuedConnection);
        },
        [this](bool on) {
            QMetaObject::invokeMethod(this, [this, on] { emit bridgingChanged(on); }, Qt::QueuedConnection);
        },
        [this](const QString& title, qint64 ms) {
            QMetaObject::invokeMethod(this, [this, title, ms] { emit titleReached(title, ms); }, Qt::QueuedConnection);
        },
    });
    return source;
}

void StreamSources::warm(const StreamRequest& request)
{
    if (m_warm && m_warm->request() == request && m_warm->state() != StreamSource::State::Ended)
        return;
    {
        // The pointer's report can come after the click it led to: the core already reads it.
        std::lock_guard lock(m_mutex);
        for (const CoreLine& line : std::as_const(m_core))
            if (const auto source = line.source.lock(); source && source->request() == request)
                return;
    }
    dropWarm();
    // Opened for a click, which starts a new media: nothing heard counts for it.
    m_warm = make(request, HeardRecord{});
    m_warmLife.start(kWarmMs);
}

void StreamSources::dropWarm()
{
    m_warmLife.stop();
    if (const auto warm = std::exchange(m_warm, nullptr))
        warm->shutdown();
}

void StreamSources::resolve(const StreamRequest& request, std::function<void(const QString&)> done)
{
    std::shared_ptr<StreamSource> source;
    if (m_warm && m_warm->request() == request && m_warm->state() != StreamSource::State::Ended) {
        m_warmLife.stop();
        source = std::exchange(m_warm, nullptr);
    } else if (openCount() >= kMaxOpen) {
        QMetaObject::invokeMethod(this, [done] { done(QString()); }, Qt::QueuedConnection);
        return;
    } else {
        source = make(request, [&] {
            std::lock_guard lock(m_mutex);
            return m_heard;
        }());
    }
    source->adopt();
    m_waiting.insert(source.get(), std::move(done));
    m_resolving.insert(source.get(), source);
    opened(source.get());
}

void StreamSources::opened(StreamSource* source)
{
    // Reported by the source and checked at once on a resolve: whichever sees a known state.
    if (!m_waiting.contains(source) || source->state() == StreamSource::State::Opening)
        return;
    const auto done = m_waiting.take(source);
    const auto owned = m_resolving.take(source);
    QString routed;
    if (owned->state() == StreamSource::State::Live) {
        routed = QStringLiteral("%1://%2").arg(QLatin1String(kScheme)).arg(++m_next);
        std::lock_guard lock(m_mutex);
        m_ready.insert(routed, owned);
        m_core.append(CoreLine{owned, m_generation});
        owned->record(m_recorder);
        if (const QString title = owned->title(); !title.isEmpty())
            QMetaObject::invokeMethod(this, [this, title] { emit titleChanged(title); }, Qt::QueuedConnection);
    } else {
        owned->shutdown();
    }
    done(routed);
}

std::shared_ptr<StreamSource> StreamSources::take(const QString& routed)
{
    std::lock_guard lock(m_mutex);
    return m_ready.take(routed);
}

void StreamSources::release(const std::shared_ptr<StreamSource>& source)
{
    source->shutdown();
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_core.size(); ++i) {
        const auto line = m_core[i].source.lock();
        if (line && line != source)
            continue;
        // A line of an older media says nothing about the current one.
        if (line == source && m_core[i].generation == m_generation)
            m_heard = source->heard();
        m_core.removeAt(i--);
    }
}

void StreamSources::cutAll(bool wait)
{
    QList<std::shared_ptr<StreamSource>> lines;
    {
        std::lock_guard lock(m_mutex);
        for (const CoreLine& line : std::as_const(m_core))
            if (auto source = line.source.lock())
                lines.append(source);
        for (const auto& source : std::as_const(m_ready))
            lines.append(source);
        m_ready.clear();
        m_heard = {};
        ++m_generation;
    }
    for (const auto& source : std::as_const(lines)) {
        if (wait)
            source->shutdown();
        else
            source->cancel();
    }
}

void StreamSources::newMedia()
{
    std::lock_guard lock(m_mutex);
    m_heard = {};
    ++m_generation;
}

bool StreamSources::finite(const QString& address) const
{
    std::lock_guard lock(m_mutex);
    return m_heard.finite && m_heard.address == address;
}

int StreamSources::openCount() const
{
    std::lock_guard lock(m_mutex);
    int n = static_cast<int>(m_resolving.size()) + (m_warm ? 1 : 0);
    for (const CoreLine& line : m_core)
        n += line.source.expired() ? 0 : 1;
    return n;
}

void StreamSources::hold(const QString& folder)
{
    std::lock_guard lock(m_mutex);
    for (const CoreLine& line : std::as_const(m_core))
        if (const auto source = line.source.lock(); source && line.generation == m_generation)
            source->hold(folder);
}

void StreamSources::skipToLive()
{
    std::lock_guard lock(m_mutex);
    for (const CoreLine& line : std::as_const(m_core))
        if (const auto source = line.source.lock(); source && line.generation == m_generation)
            source->skipToLive();
}

void StreamSources::record(std::shared_ptr<StreamRecorder> recorder)
{
    std::lock_guard lock(m_mutex);
    m_recorder = recorder;
    for (const CoreLine& line : std::as_const(m_core))
        if (const auto source = line.source.lock(); source && line.generation == m_generation)
            source->record(recorder);
}
