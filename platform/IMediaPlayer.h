// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class QWidget;

// Events of the media player control, delivered on the UI thread.
class IMediaPlayerEvents {
public:
    virtual ~IMediaPlayerEvents() = default;
    virtual void PlayStateChange(int newState) = 0;
    virtual void MouseMove(int button, int shift, double x, double y) = 0;
    virtual void MouseUp(int button, int shift, double x, double y) = 0;
    // The title of what is heard now changed (in band: ICY, tags), told when the sound
    // reaches it; a repeat is no news.
    virtual void TitleChange(const QString& title) { (void)title; }
};

// The media player control. Play states use the control's numbering:
// 0 undefined, 1 stopped, 2 paused, 3 playing, 6 buffering, 7 waiting,
// 8 media ended, 9 transitioning, 10 ready, 11 reconnecting.
// Every member is safe to call in any state; a member that cannot act returns false
// (or an empty value) and changes nothing.
class IMediaPlayer {
public:
    virtual ~IMediaPlayer() = default;
    virtual QWidget* widget() = 0;                  // the video area
    virtual void setEventSink(IMediaPlayerEvents* sink) = 0;

    virtual bool setURL(const QString& url) = 0;
    virtual QString URL() const = 0;
    virtual bool stop() = 0;                         // controls.stop
    virtual bool close() = 0;
    virtual double currentPosition() const = 0;      // controls.currentPosition, seconds
    virtual bool hasCurrentMedia() const = 0;
    virtual QString getItemInfo(const QString& attribute) const = 0; // "title", "duration"
    virtual int playState() const = 0;
    virtual QString status() const = 0;

    virtual int volume() const = 0;                  // settings.volume 0..100
    virtual void setVolume(int v) = 0;
    virtual bool mute() const = 0;                   // settings.mute
    virtual void setMute(bool m) = 0;
    virtual void setAutoStart(bool on) = 0;
    virtual void setEnableErrorDialogs(bool on) = 0;
    virtual void setEnabled(bool on) = 0;
    virtual void setEnableContextMenu(bool on) = 0;
    virtual bool fullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool stretchToFit() const = 0;
    virtual void setStretchToFit(bool on) = 0;
    virtual QString versionInfo() const = 0;
    // The version of a library that plays the media ("libmpv", "FFmpeg") as that library
    // reports it at run time; empty when it cannot tell.
    virtual QString engineVersion(const QString& library) const { (void)library; return {}; }
    // The user may play this address next (the pointer rests on its link): the control
    // may open the way to it ahead, without playing or changing anything it reports.
    virtual void prepare(const QString& url) { (void)url; }
    // controls.pause: the sound stops where it is while a live stream keeps coming into a
    // bounded cache; play() goes on from there, goLive() to what the station sends now.
    // false when the control cannot (nothing playing, not paused, no cache).
    virtual bool pause() { return false; }
    virtual bool play() { return false; }
    virtual bool goLive() { return false; }
    // Behind what the station sends now (paused, or played on from a pause).
    virtual bool behindLive() const { return false; }

    // Recording: the stream's own bytes, one file per title, in a folder named after station
    // below folder (both made when missing).
    // Only what the control reads whole can be recorded (a live MP3 or AAC stream).
    virtual bool canRecord() const { return false; }
    // partialSongs: the first and last songs are kept (0), tagged "partial" (1) or dropped (2).
    virtual bool startRecording(const QString& folder, const QString& station, int partialSongs)
    {
        (void)folder;
        (void)station;
        (void)partialSongs;
        return false;
    }
    virtual void stopRecording() {}
    virtual bool recording() const { return false; }
    // Why the last recording ended by itself (a full disk...), "" when it did not.
    virtual QString recordingFault() const { return {}; }
};

// Creates the control. The real one lives in the component library loaded at run time;
// when that cannot be loaded, create() returns nullptr and versionInfo() is "0".
class IMediaPlayerFactory {
public:
    virtual ~IMediaPlayerFactory() = default;
    virtual IMediaPlayer* create(QWidget* parent) = 0;  // owned by the caller
    // The control's version text; "0" when the component cannot be used here.
    virtual QString versionInfo() = 0;
};
