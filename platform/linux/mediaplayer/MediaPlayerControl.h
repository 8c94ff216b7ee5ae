// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IMediaPlayer.h"
#include "platform/linux/mediaplayer/PlayStateMachine.h"
#include "platform/linux/mediaplayer/TitleQueue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
struct mpv_event_end_file;
class StreamReconnect;
class StreamSources;
struct StreamRequest;
class VideoArea;
class IRegistry;
class SystemProxy;
class StreamRecorder;

// The media player control on libmpv. Lives on the UI thread; the player core's
// events are handed over to that thread and drained there.
class MediaPlayerControl : public QObject, public IMediaPlayer {
    Q_OBJECT
public:
    // nullptr when libmpv cannot be used.
    // registry: where the user's proxy setting is read at every new media (nullptr: direct).
    static MediaPlayerControl* create(QWidget* parent, IRegistry* registry);
    ~MediaPlayerControl() override;

    QWidget* widget() override;
    void setEventSink(IMediaPlayerEvents* sink) override;

    bool setURL(const QString& url) override;
    QString URL() const override;
    bool stop() override;
    bool close() override;
    double currentPosition() const override;
    bool hasCurrentMedia() const override;
    QString getItemInfo(const QString& attribute) const override;
    int playState() const override;
    QString status() const override;

    int volume() const override;
    void setVolume(int v) override;
    bool mute() const override;
    void setMute(bool m) override;
    void setAutoStart(bool on) override;
    void setEnableErrorDialogs(bool on) override;
    void setEnabled(bool on) override;
    void setEnableContextMenu(bool on) override;
    bool fullScreen() const override;
    void setFullScreen(bool on) override;
    bool stretchToFit() const override;
    void setStretchToFit(bool on) override;
    QString versionInfo() const override;
    QString engineVersion(const QString& library) const override;
    void prepare(const QString& url) override;
    bool pause() override;
    bool play() override;
    bool goLive() override;
    bool behindLive() const override { return m_behindLive; }

    // Where a paused live stream is kept: the user's cache folder.
    static QString timeshiftFolder();
    static void removeTimeshift();
    bool canRecord() const override;
    bool startRecording(const QString& folder, const QString& station, int partialSongs) override;
    void stopRecording() override;
    bool recording() const override;
    QString recordingFault() const override;

    static QString libraryVersion();   // "12.0.<api major>.<minor>", "0" when unusable

private:
    struct Item {
        QString address;
        QString title;
        double durationSeconds = -1;
    };

    MediaPlayerControl(mpv_handle* mpv, IRegistry* registry, QWidget* parent);
    static void onWakeup(void* self);
    static int openSource(void* self, char* uri, struct mpv_stream_cb_info* info);
    void onLoad(std::uint64_t hook);
    StreamRequest requestFor(const QString& address, const QString& proxy) const;
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void handleProperty(std::uint64_t id, const mpv_event_property& prop);
    bool endedOnItsOwn(const mpv_event_end_file& end, int item) const;
    void retryStream();
    void notify(const std::function<void(IMediaPlayerEvents&)>& call);
    bool loadFile(const Item& item, bool append);
    void onStateChanged(int state);
    bool load(const QList<Item>& items);
    void applyProxy();
    bool collectEntryIds();
    void clearStreamInfo();
    void announceTitle();
    void restoreVideo();
    void followDuration(bool seekable);
    bool runCommand(const QList<QByteArray>& args);
    int currentItem() const;
    int entryOf(std::int64_t id) const;
    bool setCorePaused(bool on);
    void reachTitles();

    mpv_handle* m_mpv;
    std::unique_ptr<SystemProxy> m_proxy;
    QPointer<VideoArea> m_area;
    IMediaPlayerEvents* m_sink = nullptr;
    PlayStateMachine m_machine;
    std::unique_ptr<StreamReconnect> m_reconnect;
    std::unique_ptr<StreamSources> m_sources;
    QByteArray m_userAgent;          // as the core asks for a stream
    bool m_verifyTls = false;
    QString m_mediaProxy;            // the user's proxy as read for the current media
    std::atomic<bool> m_drainPosted{false};
    bool m_coreGone = false;
    bool m_nullAoChosen = false;     // the user asked for no sound output
    bool m_noAudioOutput = false;    // no sound output could be opened: playing silently
    bool m_streamPlayed = false;     // the entry being played gave sound or picture
    bool m_entryRouted = false;      // the entry being played comes from the component's source
    int m_httpStatus = 0;            // of the entry being opened, when the server refused it

    QString m_url;
    bool m_hasMedia = false;
    QList<Item> m_items;
    struct Entry {
        std::int64_t id;                 // the core's playlist entry id
        int item;                        // index into m_items
        bool fromNetwork = false;        // taken from a playlist that came over the network
    };
    QList<Entry> m_entries;            // the core's playlist for m_items, in order
    int m_playingEntry = -1;          // index into m_entries of the entry being played
    int m_lastItem = -1;              // the item shown last, kept after a stop

    double m_timePos = 0;
    double m_duration = 0;
    bool m_seekable = false;
    QString m_icyTitle;
    QString m_sourceTitle;           // in band, from the component's own source
    QString m_tagTitle;
    QString m_announcedTitle;        // the in-band title last reported to the sink
    TitleQueue m_heardTitles;        // in-band titles by the playing time (ms) they begin at
    bool m_behindLive = false;

    int m_volume = 100;
    bool m_mute = false;
    bool m_autoStart = true;
    bool m_enableErrorDialogs = true;
    bool m_enabled = true;
    bool m_enableContextMenu = true;
    bool m_stretchToFit = false;

    std::shared_ptr<StreamRecorder> m_recorder;
    QList<std::shared_ptr<StreamRecorder>> m_recordersFinishing;   // writing their last song
    QString m_recordingFault;
};
