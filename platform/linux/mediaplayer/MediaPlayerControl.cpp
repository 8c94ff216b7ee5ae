// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/MediaPlayerControl.h"

#include "platform/linux/mediaplayer/AsxPlaylist.h"
#include "platform/linux/mediaplayer/MediaLog.h"
#include "platform/linux/mediaplayer/RecordingName.h"
#include "platform/linux/mediaplayer/StreamReconnect.h"
#include "platform/linux/mediaplayer/StreamRecorder.h"
#include "platform/linux/mediaplayer/StreamSources.h"
#include "platform/linux/mediaplayer/SystemProxy.h"
#include "platform/linux/browser/RenderPath.h"
#include "platform/linux/mediaplayer/VideoArea.h"
#include "platform/linux/mediaplayer/VideoWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <cmath>

namespace {

constexpr std::uint64_t kLoadHook = 1;

enum ObservedProperty : std::uint64_t {
    TimePos = 1,
    Duration,
    Seekable,
    PausedForCache,
    Metadata,
    VoConfigured,
    CurrentAo,
};

QString formatSeconds(double s)
{
    QString text = QString::number(s, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString metadataValue(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list)
        return {};
    const mpv_node_list* list = map.u.list;
    for (int i = 0; i < list->num; ++i) {
        if (!list->keys || !list->keys[i])
            continue;
        if (qstricmp(list->keys[i], key) == 0 && list->values[i].format == MPV_FORMAT_STRING
            && list->values[i].u.string)
            return QString::fromUtf8(list->values[i].u.string).trimmed();
    }
    return {};
}

// A local path (or file: address) the control may read itself, or an empty text.
QString localPathOf(const QString& url)
{
    const QUrl parsed(url);
    if (parsed.isLocalFile())
        return parsed.toLocalFile();
    if (url.startsWith(QLatin1Char('/')) || (parsed.scheme().isEmpty() && QFileInfo::exists(url)))
        return url;
    return {};
}

// What a playlist from the network may name: streams of the network, never a local file
// or a device (the core's own rule, which its stream callbacks would otherwise break).
bool isNetworkAddress(const QString& address)
{
    static const QStringList network = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"), QStringLiteral("mmsh"),
        QStringLiteral("mmst"), QStringLiteral("rtsp"), QStringLiteral("rtsps"), QStringLiteral("rtmp"),
        QStringLiteral("rtmps"), QStringLiteral("hls"),
    };
    return network.contains(QUrl(address).scheme().toLower());
}

// Network streams the component's own source may serve: the core keeps the ones it
// expands itself (playlists, HLS), which come back here entry by entry.
bool forTheSource(const QString& address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    static const QStringList kept = {
        QStringLiteral(".m3u8"), QStringLiteral(".m3u"), QStringLiteral(".pls"), QStringLiteral(".asx"),
        QStringLiteral(".xspf"), QStringLiteral(".mpd"),
    };
    const QString path = url.path().toLower();
    for (const QString& ending : kept)
        if (path.endsWith(ending))
            return false;
    return true;
}

// What the core hands the stream of "velmoria://N".
struct SourceCookie {
    std::shared_ptr<StreamSource> source;
    StreamSources* sources;
};

int64_t readSource(void* cookie, char* buffer, uint64_t size)
{
    return static_cast<SourceCookie*>(cookie)->source->read(buffer, static_cast<qint64>(qMin<uint64_t>(size, 1 << 20)));
}

void closeSource(void* cookie)
{
    auto* c = static_cast<SourceCookie*>(cookie);
    c->sources->release(c->source);
    delete c;
}

void cancelSource(void* cookie)
{
    static_cast<SourceCookie*>(cookie)->source->cancel();
}

} // namespace

QString MediaPlayerControl::libraryVersion()
{
    const unsigned long api = mpv_client_api_version();
    if ((api >> 16) != (MPV_CLIENT_API_VERSION >> 16))
        return QStringLiteral("0");
    return QStringLiteral("12.0.%1.%2").arg(api >> 16).arg(api & 0xffff);
}

MediaPlayerControl* MediaPlayerControl::create(QWidget* parent, IRegistry* registry)
{
    if (libraryVersion() == QLatin1String("0"))
        return nullptr;
    mpv_handle* mpv = mpv_create();
    if (!mpv)
        return nullptr;
    const QByteArray ao = qgetenv("VELMORIA_AO");
    // Without these the control cannot work as it should.
    const QList<QPair<const char*, QByteArray>> required = {
        {"idle", "yes"},
        {"vo", "libmpv"},
        {"network-timeout", "5"},
        {"keepaspect", "yes"},
        {"keep-open", "no"},
    };
    // These only keep the core quiet and lean; some builds of libmpv lack a few
    // (the script options come with Lua), which is no reason to refuse playing.
    const QList<QPair<const char*, QByteArray>> optional = {
        {"config", "no"},
        {"terminal", "no"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osd-level", "0"},
        {"hwdec", "no"},
        {"gpu-hwdec-interop", "no"},
        {"audio-client-name", "velmoria"},
        // Live streams never end: keep only a little of what was already played.
        {"demuxer-max-back-bytes", "1MiB"},
        // No sound server or device: play on silently rather than end the stream.
        {"audio-fallback-to-null", "yes"},
        // The component's own stream scheme must open from a station's playlist; the
        // control keeps the core's rule for such entries itself (onLoad).
        {"load-unsafe-playlists", "yes"},
    };
    bool ok = true;
    for (const auto& [name, value] : required)
        ok = ok && mpv_set_option_string(mpv, name, value.constData()) >= 0;
    for (const auto& [name, value] : optional) {
        if (mpv_set_option_string(mpv, name, value.constData()) < 0)
            qCDebug(lcMedia, "this libmpv has no option %s", name);
    }
    if (ok && !ao.isEmpty())
        ok = mpv_set_option_string(mpv, "ao", ao.constData()) >= 0;
    // A paused stream left behind by a run that did not end as it should.
    MediaPlayerControl::removeTimeshift();
    ok = ok && mpv_initialize(mpv) >= 0;
    // Everything the control reports comes from these.
    ok = ok && mpv_observe_property(mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE) >= 0;
    // "duration" only while the stream is seekable (followDuration): on a live stream the
    // core revises its guess with every packet, dozens of times a second, for nothing.
    ok = ok && mpv_observe_property(mpv, Seekable, "seekable", MPV_FORMAT_FLAG) >= 0;
    ok = ok && mpv_observe_property(mpv, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG) >= 0;
    ok = ok && mpv_observe_property(mpv, Metadata, "metadata", MPV_FORMAT_NODE) >= 0;
    // Only to draw black when the video output goes away; playback works without it.
    mpv_observe_property(mpv, VoConfigured, "vo-configured", MPV_FORMAT_FLAG);
    // Only to say that the sound goes nowhere.
    mpv_observe_property(mpv, CurrentAo, "current-ao", MPV_FORMAT_STRING);
    double volume = 100;
    ok = ok && mpv_get_property(mpv, "volume", MPV_FORMAT_DOUBLE, &volume) >= 0;
    // Every network stream is first offered to the component's own source.
    ok = ok && mpv_hook_add(mpv, kLoadHook, "on_load", 50) >= 0;
    // The HTTP status of a refused stream comes only in the core's messages.
    const QByteArray logLevel = qEnvironmentVariableIsSet("VELMORIA_MPV_LOG") ? qgetenv("VELMORIA_MPV_LOG") : "info";
    ok = ok && mpv_request_log_messages(mpv, logLevel.constData()) >= 0;
    if (!ok) {
        mpv_terminate_destroy(mpv);
        return nullptr;
    }
    // The proxy of the user's internet settings applies to the player as well.
    auto* control = new MediaPlayerControl(mpv, registry, parent);
    control->m_volume = qBound(0, static_cast<int>(std::lround(volume)), 100);
    control->m_nullAoChosen = ao == "null";
    if (mpv_stream_cb_add_ro(mpv, StreamSources::kScheme, control, &MediaPlayerControl::openSource) < 0) {
        delete control;
        return nullptr;
    }
    // The source asks as the core would.
    if (char* agent = mpv_get_property_string(mpv, "user-agent")) {
        control->m_userAgent = agent;
        mpv_free(agent);
    }
    int verify = 0;
    if (mpv_get_property(mpv, "tls-verify", MPV_FORMAT_FLAG, &verify) >= 0)
        control->m_verifyTls = verify != 0;
    return control;
}

MediaPlayerControl::MediaPlayerControl(mpv_handle* mpv, IRegistry* registry, QWidget* parent)
    : m_mpv(mpv),
      m_proxy(registry ? std::make_unique<SystemProxy>(*registry) : nullptr),
      m_machine([this](int state) { onStateChanged(state); }),
      m_reconnect(std::make_unique<StreamReconnect>([this] { retryStream(); })),
      m_sources(std::make_unique<StreamSources>())
{
    // A title counts once the sound reaches it, not when it arrives.
    connect(m_sources.get(), &StreamSources::titleReached, this, [this](const QString& title, qint64 ms) {
        m_heardTitles.add(ms, title);
        reachTitles();
    });
    connect(m_sources.get(), &StreamSources::bridgingChanged, this, [this](bool on) { m_machine.bridging(on); });
    m_area = new VideoArea(parent);
    auto* video = new VideoWidget(m_mpv, m_area, RenderPath::software());
    m_area->setVideo(video);
    connect(video, &VideoWidget::mouseMoved, this, [this](int b, int s, double x, double y) {
        notify([&](IMediaPlayerEvents& sink) { sink.MouseMove(b, s, x, y); });
    });
    connect(video, &VideoWidget::mouseReleased, this, [this](int b, int s, double x, double y) {
        notify([&](IMediaPlayerEvents& sink) { sink.MouseUp(b, s, x, y); });
    });
    connect(video, &VideoWidget::escapePressed, this, [this] { setFullScreen(false); });
    connect(video, &VideoWidget::rendererFailed, this, [this] {
        // No drawing surface: play the sound alone. Should even that fail, the core
        // drops the picture by itself when its output cannot start.
        if (mpv_set_property_string(m_mpv, "vo", "null") < 0)
            qCWarning(lcMedia, "no surface for the picture and the core keeps its video output");
    });
    connect(video, &VideoWidget::rendererReady, this, [this] {
        // A surface that came after the picture started (or replaced one that went away
        // with its window) gets the picture back.
        if (m_playingEntry >= 0)
            restoreVideo();
    });

    mpv_set_wakeup_callback(m_mpv, &MediaPlayerControl::onWakeup, this);
}

MediaPlayerControl::~MediaPlayerControl()
{
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    // The renderer lives in the video widget and must go before the core.
    delete m_area.data();
    // The core closes its streams here; the sources go after it.
    mpv_terminate_destroy(m_mpv);
}

int MediaPlayerControl::openSource(void* self, char* uri, mpv_stream_cb_info* info)
{
    // On a thread of the core.
    auto* control = static_cast<MediaPlayerControl*>(self);
    std::shared_ptr<StreamSource> source = control->m_sources->take(QString::fromUtf8(uri));
    if (!source)
        return MPV_ERROR_LOADING_FAILED;
    info->cookie = new SourceCookie{std::move(source), control->m_sources.get()};
    info->read_fn = &readSource;
    info->seek_fn = nullptr;   // live: the core cannot seek it
    info->size_fn = nullptr;
    info->close_fn = &closeSource;
    info->cancel_fn = &cancelSource;
    return 0;
}

StreamRequest MediaPlayerControl::requestFor(const QString& address, const QString& proxy) const
{
    StreamRequest request;
    request.address = address;
    request.userAgent = m_userAgent;
    request.proxy = proxy;
    request.verifyTls = m_verifyTls;
    return request;
}

void MediaPlayerControl::onLoad(std::uint64_t hook)
{
    char* path = mpv_get_property_string(m_mpv, "stream-open-filename");
    const QString address = path ? QString::fromUtf8(path) : QString();
    mpv_free(path);
    const bool fromNetwork = m_playingEntry >= 0 && m_playingEntry < m_entries.size() && m_entries[m_playingEntry].fromNetwork;
    if (fromNetwork && !isNetworkAddress(address)) {
        // Nothing opens under that name: the entry fails as the core would fail it.
        mpv_set_property_string(m_mpv, "stream-open-filename", "velmoria://refused");
        mpv_hook_continue(m_mpv, hook);
        return;
    }
    if (!forTheSource(address)) {
        mpv_hook_continue(m_mpv, hook);
        return;
    }
    QPointer<MediaPlayerControl> self(this);
    m_sources->resolve(requestFor(address, m_mediaProxy), [self, hook](const QString& routed) {
        if (!self || self->m_coreGone)
            return;
        if (!routed.isEmpty()) {
            self->m_entryRouted = mpv_set_property_string(self->m_mpv, "stream-open-filename", routed.toUtf8().constData()) >= 0;
            if (!self->m_entryRouted)
                qCWarning(lcMedia, "the player core would not take the component's stream");
            // Only MP3/AAC answers are routed, but the core does not see their type: told
            // nothing, it probes seconds of a live stream past the burst before it starts.
            // The score it takes from an audio/mpeg answer instead.
            else if (mpv_set_property_string(self->m_mpv, "file-local-options/demuxer-lavf-probescore", "24") < 0)
                qCWarning(lcMedia, "the player core would not take the stream's probe hint");
        }
        mpv_hook_continue(self->m_mpv, hook);
    });
}

void MediaPlayerControl::notify(const std::function<void(IMediaPlayerEvents&)>& call)
{
    // Whatever the player's handler throws stays on its side of the component.
    if (!m_sink)
        return;
    try {
        call(*m_sink);
    } catch (const std::exception& e) {
        qCWarning(lcMedia, "an event handler of the player failed: %s", e.what());
    } catch (...) {
        qCWarning(lcMedia, "an event handler of the player failed");
    }
}

void MediaPlayerControl::onWakeup(void* self)
{
    // Called on a player thread: post one drain to the UI thread.
    auto* control = static_cast<MediaPlayerControl*>(self);
    if (control->m_drainPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(control, [control] { control->drainEvents(); }, Qt::QueuedConnection);
}

void MediaPlayerControl::drainEvents()
{
    // Entered from the event loop, which must not see an exception.
    try {
        m_drainPosted = false;
        while (!m_coreGone) {
            mpv_event* event = mpv_wait_event(m_mpv, 0);
            if (!event || event->event_id == MPV_EVENT_NONE)
                break;
            handleEvent(*event);
        }
    } catch (const std::exception& e) {
        qCWarning(lcMedia, "handling the player core's events failed: %s", e.what());
    } catch (...) {
        qCWarning(lcMedia, "handling the player core's events failed");
    }
}

int MediaPlayerControl::entryOf(std::int64_t id) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            return i;
    }
    return -1;
}

void MediaPlayerControl::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_SHUTDOWN:
        m_coreGone = true;
        m_machine.stopped();
        break;
    case MPV_EVENT_START_FILE: {
        const auto* data = static_cast<const mpv_event_start_file*>(event.data);
        const int entry = data ? entryOf(data->playlist_entry_id) : -1;
        if (entry < 0)
            break;
        m_playingEntry = entry;
        m_lastItem = m_entries[entry].item;
        clearStreamInfo();
        m_streamPlayed = false;
        m_entryRouted = false;
        m_httpStatus = 0;
        m_machine.entryStarted();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (m_playingEntry >= 0)
            m_machine.entryLoaded();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_playingEntry >= 0) {
            m_streamPlayed = true;
            m_reconnect->recovered();
            m_machine.playbackStarted();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* data = static_cast<const mpv_event_end_file*>(event.data);
        const int entry = data ? entryOf(data->playlist_entry_id) : -1;
        if (entry < 0)
            break;
        if (data->reason == MPV_END_FILE_REASON_REDIRECT && data->playlist_insert_num_entries > 0) {
            // A remote playlist was opened: its entries stand in for this one.
            const int item = m_entries[entry].item;
            const bool network = m_entries[entry].fromNetwork || isNetworkAddress(m_items[item].address);
            m_entries.removeAt(entry);
            for (int k = data->playlist_insert_num_entries - 1; k >= 0; --k)
                m_entries.insert(entry, Entry{data->playlist_insert_id + k, item, network});
            m_playingEntry = -1;
            break;
        }
        const bool last = entry == m_entries.size() - 1;
        const int item = m_entries[entry].item;
        m_playingEntry = -1;
        m_timePos = 0;
        if (last && endedOnItsOwn(*data, item)) {
            if (m_reconnect->dropped(m_items[item].address, !m_mediaProxy.isEmpty())) {
                m_machine.reconnecting();
                break;
            }
        }
        PlayStateMachine::EndReason reason = PlayStateMachine::EndReason::Other;
        if (data->reason == MPV_END_FILE_REASON_EOF)
            reason = PlayStateMachine::EndReason::Finished;
        else if (data->reason == MPV_END_FILE_REASON_ERROR)
            reason = PlayStateMachine::EndReason::Failed;
        m_machine.entryEnded(reason, last);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
        if (!msg)
            break;
        if (qstrcmp(msg->prefix, "ffmpeg") == 0) {
            // "http: HTTP error 404 Not Found"
            const QByteArray text(msg->text);
            const qsizetype at = text.indexOf("HTTP error ");
            if (at >= 0)
                m_httpStatus = text.mid(at + 11, 3).toInt();
        }
        if (qEnvironmentVariableIsSet("VELMORIA_MPV_LOG"))
            qCDebug(lcMedia, "[mpv %s] %s: %s", msg->level, msg->prefix, QByteArray(msg->text).trimmed().constData());
        break;
    }
    case MPV_EVENT_HOOK:
        if (event.data && event.reply_userdata == kLoadHook)
            onLoad(static_cast<const mpv_event_hook*>(event.data)->id);
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        if (event.data)
            handleProperty(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
        break;
    default:
        break;
    }
}

void MediaPlayerControl::handleProperty(std::uint64_t id, const mpv_event_property& prop)
{
    const bool has = prop.format != MPV_FORMAT_NONE && prop.data;
    const bool isDouble = has && prop.format == MPV_FORMAT_DOUBLE;
    const bool isFlag = has && prop.format == MPV_FORMAT_FLAG;
    switch (static_cast<ObservedProperty>(id)) {
    case VoConfigured:
        if (VideoWidget* video = m_area ? m_area->video() : nullptr)
            video->blank();
        return;
    case CurrentAo: {
        const char* ao = has && prop.format == MPV_FORMAT_STRING ? *static_cast<char**>(prop.data) : nullptr;
        // "null" that nobody chose: no sound server or device could be opened.
        if (ao)
            m_noAudioOutput = !m_nullAoChosen && qstrcmp(ao, "null") == 0;
        return;
    }
    default:
        break;
    }
    // What follows describes the entry being played; late news of an old one is dropped.
    if (m_playingEntry < 0)
        return;
    switch (static_cast<ObservedProperty>(id)) {
    case TimePos:
        m_timePos = isDouble ? *static_cast<double*>(prop.data) : 0;
        reachTitles();
        break;
    case Duration:
        m_duration = isDouble ? *static_cast<double*>(prop.data) : 0;
        break;
    case Seekable:
        followDuration(isFlag && *static_cast<int*>(prop.data) != 0);
        break;
    case PausedForCache:
        if (isFlag)
            m_machine.cacheStalled(*static_cast<int*>(prop.data) != 0);
        break;
    case Metadata:
        if (has && prop.format == MPV_FORMAT_NODE) {
            const auto* node = static_cast<const mpv_node*>(prop.data);
            m_icyTitle = metadataValue(*node, "icy-title");
            m_tagTitle = metadataValue(*node, "title");
            announceTitle();
        }
        break;
    case VoConfigured:
    case CurrentAo:
        break;
    }
}

bool MediaPlayerControl::endedOnItsOwn(const mpv_event_end_file& end, int item) const
{
    if (end.reason != MPV_END_FILE_REASON_EOF && end.reason != MPV_END_FILE_REASON_ERROR)
        return false;
    if (item < 0 || item >= m_items.size() || m_items[item].durationSeconds >= 0)
        return false;
    const QString scheme = QUrl(m_items[item].address).scheme().toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("file"))
        return false;   // files and pictures end for good
    // A format nobody can play, or a refusal of the server, stays what it is; only a
    // missing mount is a station on its way back while the stream is being tried again.
    if (end.reason == MPV_END_FILE_REASON_ERROR && end.error == MPV_ERROR_UNKNOWN_FORMAT)
        return false;
    // Served like a live stream, but the same from its start again: a file that ended.
    if (m_sources->finite(m_items[item].address))
        return false;
    // (The source's own tries share the core's log: a refusal there is not the core's.)
    if (!m_entryRouted && m_httpStatus >= 400 && m_httpStatus < 500 && !(m_httpStatus == 404 && m_reconnect->active()))
        return false;
    // Live: it played and had no end of its own, or it is already being tried again.
    return m_reconnect->active() || (m_streamPlayed && !m_seekable);
}

void MediaPlayerControl::retryStream()
{
    if (m_coreGone || m_lastItem < 0 || m_lastItem >= m_items.size())
        return;
    // What was kept is gone with the line: the stream starts again live.
    setCorePaused(false);
    m_behindLive = false;
    const int item = m_lastItem;
    std::int64_t id = 0;
    if (!loadFile(m_items[item], false) || mpv_get_property(m_mpv, "playlist/0/id", MPV_FORMAT_INT64, &id) < 0) {
        // Could not even be handed to the core: count it as a failed try.
        if (m_reconnect->dropped(m_items[item].address, !m_mediaProxy.isEmpty()))
            return;
        m_entries.clear();
        m_machine.entryEnded(PlayStateMachine::EndReason::Failed, true);
        return;
    }
    m_entries = {Entry{id, item}};
}

bool MediaPlayerControl::setCorePaused(bool on)
{
    int flag = on ? 1 : 0;
    return !m_coreGone && mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &flag) >= 0;
}

void MediaPlayerControl::reachTitles()
{
    // time-pos is where the sound is now, the output's delay taken off.
    if (m_playingEntry < 0 || !std::isfinite(m_timePos) || !m_heardTitles.reach(std::llround(m_timePos * 1000)))
        return;
    m_sourceTitle = m_heardTitles.title();
    announceTitle();
}

QString MediaPlayerControl::timeshiftFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/velmoria/timeshift");
}

void MediaPlayerControl::removeTimeshift()
{
    if (const QString folder = timeshiftFolder(); !folder.isEmpty())
        QDir(folder).removeRecursively();
}

bool MediaPlayerControl::pause()
{
    if (m_coreGone || m_playingEntry < 0 || !m_machine.paused(true))
        return false;
    if (!setCorePaused(true)) {
        m_machine.paused(false);
        return false;
    }
    // The station goes on: what it sends meanwhile waits on disk.
    m_sources->hold(timeshiftFolder());
    m_behindLive = true;
    return true;
}

bool MediaPlayerControl::play()
{
    if (m_coreGone || m_machine.state() != PlayStateMachine::Paused || !setCorePaused(false))
        return false;
    m_machine.paused(false);
    return true;
}

bool MediaPlayerControl::goLive()
{
    if (m_coreGone || m_playingEntry < 0 || !m_behindLive)
        return false;
    m_sources->skipToLive();
    // What the core holds already is old too.
    runCommand({"drop-buffers"});
    m_behindLive = false;
    play();
    return true;
}

void MediaPlayerControl::followDuration(bool seekable)
{
    if (seekable == m_seekable)
        return;
    m_seekable = seekable;
    if (seekable) {
        // The core tells the current value at once.
        mpv_observe_property(m_mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    } else {
        mpv_unobserve_property(m_mpv, Duration);
        m_duration = 0;
    }
}

void MediaPlayerControl::restoreVideo()
{
    // Losing its surface makes the core drop the video track; pick it up again.
    char* current = mpv_get_property_string(m_mpv, "vid");
    const bool none = !current || qstrcmp(current, "no") == 0;
    mpv_free(current);
    if (!none) {
        runCommand({"video-reload"});
        return;
    }
    std::int64_t count = 0;
    if (mpv_get_property(m_mpv, "track-list/count", MPV_FORMAT_INT64, &count) < 0)
        return;
    for (std::int64_t i = 0; i < count; ++i) {
        const QByteArray base = "track-list/" + QByteArray::number(i);
        char* type = mpv_get_property_string(m_mpv, (base + "/type").constData());
        const bool video = type && qstrcmp(type, "video") == 0;
        mpv_free(type);
        std::int64_t id = 0;
        if (video && mpv_get_property(m_mpv, (base + "/id").constData(), MPV_FORMAT_INT64, &id) >= 0) {
            if (mpv_set_property(m_mpv, "vid", MPV_FORMAT_INT64, &id) < 0)
                runCommand({"video-reload"});
            return;
        }
    }
}

void MediaPlayerControl::clearStreamInfo()
{
    m_timePos = 0;
    followDuration(false);
    m_icyTitle.clear();
    m_tagTitle.clear();
    m_sourceTitle.clear();
    m_heardTitles.clear();
    m_announcedTitle.clear();
}

void MediaPlayerControl::announceTitle()
{
    // The station's own title, in the order getItemInfo reads it; a repeat is no news.
    const QString title = !m_sourceTitle.isEmpty() ? m_sourceTitle : !m_icyTitle.isEmpty() ? m_icyTitle : m_tagTitle;
    if (title.isEmpty() || title == m_announcedTitle)
        return;
    m_announcedTitle = title;
    QMetaObject::invokeMethod(this, [this, title] {
        notify([&title](IMediaPlayerEvents& sink) { sink.TitleChange(title); });
    }, Qt::QueuedConnection);
}

void MediaPlayerControl::onStateChanged(int state)
{
    if (state == PlayStateMachine::Stopped && m_area && m_area->isFullScreen())
        m_area->setFullScreen(false);
    // Events reach the window through its event loop, never inside one of our members.
    QMetaObject::invokeMethod(this, [this, state] {
        notify([state](IMediaPlayerEvents& sink) { sink.PlayStateChange(state); });
    }, Qt::QueuedConnection);
}

bool MediaPlayerControl::runCommand(const QList<QByteArray>& args)
{
    if (m_coreGone)
        return false;
    QList<const char*> argv;
    for (const QByteArray& a : args)
        argv.append(a.constData());
    argv.append(nullptr);
    return mpv_command(m_mpv, argv.data()) >= 0;
}

bool MediaPlayerControl::loadFile(const Item& item, bool append)
{
    // Named arguments: the positional form of loadfile changed between libmpv releases.
    if (m_coreGone)
        return false;
    const QByteArray url = item.address.toUtf8();
    QByteArray options;
    if (item.durationSeconds >= 0) {
        const QByteArray secs = QByteArray::number(item.durationSeconds, 'f', 3);
        options = "length=" + secs + ",image-display-duration=" + secs;
    }
    QList<QByteArray> keys = {"name", "url", "flags"};
    QList<QByteArray> values = {"loadfile", url, append ? "append" : "replace"};
    if (!options.isEmpty()) {
        keys.append("options");
        values.append(options);
    }
    QList<char*> keyPointers;
    QList<mpv_node> nodes;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        keyPointers.append(keys[i].data());
        mpv_node node{};
        node.format = MPV_FORMAT_STRING;
        node.u.string = values[i].data();
        nodes.append(node);
    }
    mpv_node_list list{};
    list.num = static_cast<int>(nodes.size());
    list.values = nodes.data();
    list.keys = keyPointers.data();
    mpv_node command{};
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &list;
    return mpv_command_node(m_mpv, &command, nullptr) >= 0;
}

bool MediaPlayerControl::collectEntryIds()
{
    m_entries.clear();
    std::int64_t count = 0;
    if (mpv_get_property(m_mpv, "playlist-count", MPV_FORMAT_INT64, &count) < 0)
        return false;
    if (count != m_items.size())
        return false;
    for (int i = 0; i < count; ++i) {
        std::int64_t id = 0;
        const QByteArray name = "playlist/" + QByteArray::number(i) + "/id";
        if (mpv_get_property(m_mpv, name.constData(), MPV_FORMAT_INT64, &id) < 0)
            return false;
        m_entries.append(Entry{id, i});
    }
    return true;
}

bool MediaPlayerControl::load(const QList<Item>& items)
{
    m_reconnect->cancel();
    m_items = items;
    m_entries.clear();
    m_playingEntry = -1;
    m_lastItem = items.isEmpty() ? -1 : 0;
    clearStreamInfo();
    if (!m_autoStart) {
        m_machine.opened(false);
        return true;
    }
    m_machine.opened(true);
    stopRecording();
    m_sources->newMedia();
    setCorePaused(false);
    m_behindLive = false;
    applyProxy();
    if (m_noAudioOutput && !m_coreGone) {
        // The sound server may be back: try it again with this stream.
        if (mpv_command_string(m_mpv, "ao-reload") < 0)
            qCDebug(lcMedia, "the audio output could not be opened again yet");
    }
    bool ok = true;
    for (int i = 0; i < items.size() && ok; ++i)
        ok = loadFile(items[i], i > 0);
    if (!ok || !collectEntryIds()) {
        runCommand({"stop"});
        m_entries.clear();
        m_machine.entryEnded(PlayStateMachine::EndReason::Failed, true);
        return false;
    }
    return true;
}

void MediaPlayerControl::prepare(const QString& url)
{
    if (m_coreGone)
        return;
    // The address as the core will be handed it, through the proxy the next media will
    // take; the media playing now keeps its own.
    const QString address = url.trimmed();
    if (forTheSource(address))
        m_sources->warm(requestFor(address, m_proxy ? m_proxy->httpProxy() : QString()));
}

void MediaPlayerControl::applyProxy()
{
    // Read at every new media, so a proxy changed meanwhile is used by the next stream.
    // Should the core refuse it, the stream is opened as before.
    m_mediaProxy = m_proxy ? m_proxy->httpProxy() : QString();
    const QByteArray proxy = m_mediaProxy.toUtf8();
    if (mpv_set_property_string(m_mpv, "http-proxy", proxy.constData()) < 0)
        qCWarning(lcMedia, "the player core refused the proxy %s; the stream opens without it", proxy.constData());
}

QWidget* MediaPlayerControl::widget()
{
    return m_area.data();
}

void MediaPlayerControl::setEventSink(IMediaPlayerEvents* sink)
{
    m_sink = sink;
}

bool MediaPlayerControl::setURL(const QString& url)
{
    if (m_coreGone)
        return false;
    const QString address = url.trimmed();
    if (address.isEmpty())
        return close();
    m_url = url;
    m_hasMedia = true;
    const QString local = localPathOf(address);
    if (!local.isEmpty() && AsxPlaylist::looksLikeAsx(local)) {
        // The playlist may be gone right after this call: read it now.
        const auto entries = AsxPlaylist::read(local);
        if (!entries || entries->isEmpty()) {
            runCommand({"stop"});
            m_items.clear();
            m_entries.clear();
            m_playingEntry = -1;
            m_machine.opened(true);
            m_machine.failedToOpen();
            return false;
        }
        QList<Item> items;
        for (const AsxEntry& e : *entries)
            items.append(Item{e.href, e.title, e.durationSeconds});
        return load(items);
    }
    return load({Item{address, QString(), -1}});
}

QString MediaPlayerControl::URL() const
{
    return m_url;
}

bool MediaPlayerControl::stop()
{
    stopRecording();
    m_reconnect->cancel();
    m_entries.clear();
    m_playingEntry = -1;
    m_timePos = 0;
    m_sources->cutAll(false);
    const bool ok = runCommand({"stop"});
    setCorePaused(false);
    m_behindLive = false;
    // What was kept of a paused stream goes with it (an open file goes when it closes).
    removeTimeshift();
    if (VideoWidget* video = m_area ? m_area->video() : nullptr)
        video->blank();
    m_machine.stopped();
    return ok;
}

bool MediaPlayerControl::close()
{
    const bool ok = stop();
    // Closing is final (the program may end next): the server loses its listener now.
    m_sources->cutAll(true);
    m_hasMedia = false;
    m_url.clear();
    m_items.clear();
    m_lastItem = -1;
    clearStreamInfo();
    return ok;
}

double MediaPlayerControl::currentPosition() const
{
    return m_playingEntry >= 0 && std::isfinite(m_timePos) ? m_timePos : 0.0;
}

bool MediaPlayerControl::hasCurrentMedia() const
{
    return m_hasMedia;
}

int MediaPlayerControl::currentItem() const
{
    if (m_playingEntry >= 0 && m_playingEntry < m_entries.size())
        return m_entries[m_playingEntry].item;
    return m_lastItem;
}

QString MediaPlayerControl::getItemInfo(const QString& attribute) const
{
    if (!m_hasMedia)
        return {};
    const int item = currentItem();
    const QString address = item >= 0 && item < m_items.size() ? m_items[item].address : m_url;
    if (attribute.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0) {
        if (item >= 0 && item < m_items.size() && !m_items[item].title.isEmpty())
            return m_items[item].title;
        if (!m_sourceTitle.isEmpty())
            return m_sourceTitle;
        if (!m_icyTitle.isEmpty())
            return m_icyTitle;
        if (!m_tagTitle.isEmpty())
            return m_tagTitle;
        return address;
    }
    if (attribute.compare(QLatin1String("duration"), Qt::CaseInsensitive) == 0) {
        // A live stream has no end: its duration is 0.
        if (!m_seekable || !(m_duration > 0) || !std::isfinite(m_duration))
            return QStringLiteral("0");
        return formatSeconds(m_duration);
    }
    if (attribute.compare(QLatin1String("sourceURL"), Qt::CaseInsensitive) == 0)
        return address;
    return {};
}

int MediaPlayerControl::playState() const
{
    return m_machine.state();
}

QString MediaPlayerControl::status() const
{
    if (m_noAudioOutput && m_machine.state() == PlayStateMachine::Playing)
        return m_machine.status() + QStringLiteral(" (no audio output could be opened)");
    return m_machine.status();
}

// Read back from the core, so what is shown is what the output gets.
int MediaPlayerControl::volume() const
{
    double value = 0;
    if (!m_coreGone && mpv_get_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value) >= 0)
        return qRound(value);
    return m_volume;
}

void MediaPlayerControl::setVolume(int v)
{
        const int clamped = qBound(0, v, 100);
        double value = clamped;
        if (!m_coreGone && mpv_set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value) >= 0)
            m_volume = clamped;
}

bool MediaPlayerControl::mute() const
{
    int flag = 0;
    if (!m_coreGone && mpv_get_property(m_mpv, "mute", MPV_FORMAT_FLAG, &flag) >= 0)
        return flag != 0;
    return m_mute;
}

void MediaPlayerControl::setMute(bool m)
{
        int flag = m ? 1 : 0;
        if (!m_coreGone && mpv_set_property(m_mpv, "mute", MPV_FORMAT_FLAG, &flag) >= 0)
            m_mute = m;
}

void MediaPlayerControl::setAutoStart(bool on)
{
    m_autoStart = on;
}

void MediaPlayerControl::setEnableErrorDialogs(bool on)
{
    // This control never shows dialogs; the setting is only kept.
    m_enableErrorDialogs = on;
}

void MediaPlayerControl::setEnabled(bool on)
{
    m_enabled = on;
}

void MediaPlayerControl::setEnableContextMenu(bool on)
{
    // There is no context menu of our own; the setting is only kept.
    m_enableContextMenu = on;
}

bool MediaPlayerControl::fullScreen() const
{
    return m_area && m_area->isFullScreen();
}

void MediaPlayerControl::setFullScreen(bool on)
{
        if (m_area)
            m_area->setFullScreen(on);
}

bool MediaPlayerControl::stretchToFit() const
{
    return m_stretchToFit;
}

void MediaPlayerControl::setStretchToFit(bool on)
{
        if (!m_coreGone && mpv_set_property_string(m_mpv, "keepaspect", on ? "no" : "yes") >= 0)
            m_stretchToFit = on;
}

QString MediaPlayerControl::versionInfo() const
{
    return libraryVersion();
}

QString MediaPlayerControl::engineVersion(const QString& library) const
{
    const char* property = library == QLatin1String("libmpv")   ? "mpv-version"
                           : library == QLatin1String("FFmpeg") ? "ffmpeg-version"
                                                                : nullptr;
    char* text = property && !m_coreGone ? mpv_get_property_string(m_mpv, property) : nullptr;
    if (!text)
        return {};
    QString version = QString::fromUtf8(text).trimmed();
    mpv_free(text);
    if (version.startsWith(QLatin1String("mpv ")))
        version = version.mid(4);
    return version;
}

bool MediaPlayerControl::canRecord() const
{
    // Only a stream of the component's own source comes whole through its hands.
    return !m_coreGone && m_entryRouted && m_playingEntry >= 0;
}

bool MediaPlayerControl::startRecording(const QString& folder, const QString& station, int partialSongs)
{
    if (m_recorder)
        return true;
    if (!canRecord() || folder.isEmpty())
        return false;
    m_recordingFault.clear();
    const auto partial = static_cast<StreamRecorder::Partial>(qBound(0, partialSongs, 2));
    QPointer<MediaPlayerControl> self(this);
    auto me = std::make_shared<std::weak_ptr<StreamRecorder>>();
    // Told on the writer's thread; the control hears of it on its own.
    auto recorder = std::make_shared<StreamRecorder>(
        StreamRecorder::Plan{folder + QLatin1Char('/') + RecordingName::safe(station, QString(), QStringLiteral("Radio")),
                             station, partial},
        [self, me](const QString& why) {
            QMetaObject::invokeMethod(self.data(), [self, me, why] {
                if (!self || !self->m_recorder || self->m_recorder != me->lock())
                    return;
                self->m_recordingFault = why;
                self->stopRecording();
            }, Qt::QueuedConnection);
        });
    *me = recorder;
    m_recorder = recorder;
    m_sources->record(m_recorder);
    return true;
}

void MediaPlayerControl::stopRecording()
{
    // Done ones go; the one ending now writes its last song on its own thread.
    m_recordersFinishing.removeIf([](const std::shared_ptr<StreamRecorder>& r) { return r->done(); });
    if (!m_recorder)
        return;
    m_sources->record(nullptr);
    m_recorder->finish();
    m_recordersFinishing.append(std::exchange(m_recorder, nullptr));
}

bool MediaPlayerControl::recording() const
{
    return m_recorder != nullptr;
}

QString MediaPlayerControl::recordingFault() const
{
    return m_recordingFault;
}
