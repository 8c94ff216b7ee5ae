// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IMediaPlayer.h"

#include <QPointer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

// A media player control for tests: every value is a public field a test sets, every
// call is recorded in `calls` ("setURL http://...", "stop", "setVolume 30", ...).
// With `failing` set, members change nothing and report failure.
class FakeMediaPlayer : public IMediaPlayer {
public:
    ~FakeMediaPlayer() override { delete m_widget.data(); }

    // Values the members report.
    QString url;
    bool currentMedia = false;
    QString title;
    QString duration = QStringLiteral("0");
    double position = 0;
    int state = 0;
    QString statusText;
    QString stoppedStatus = QStringLiteral("Stopped");
    int vol = 50;
    bool muted = false;
    bool autoStart = false;
    bool enableErrorDialogs = true;
    bool enabled = true;
    bool enableContextMenu = true;
    bool full = false;
    bool stretch = false;
    QString version = QStringLiteral("12.0.2.0");
    QHash<QString, QString> engineVersions;   // by library name; none: cannot tell
    bool failing = false;

    QStringList calls;
    QStringList* log = nullptr;   // also each call as "player <call>", in a log shared with other doubles
    IMediaPlayerEvents* sink = nullptr;

    // What the real control would raise.
    void emitPlayStateChange(int newState)
    {
        state = newState;
        if (sink)
            sink->PlayStateChange(newState);
    }
    void emitMouseMove(int button, int shift, double x, double y)
    {
        if (sink)
            sink->MouseMove(button, shift, x, y);
    }
    void emitMouseUp(int button, int shift, double x, double y)
    {
        if (sink)
            sink->MouseUp(button, shift, x, y);
    }
    int count(const QString& call) const { return calls.count(call); }

private:
    void note(const QString& call)
    {
        calls << call;
        if (log) log->append(QStringLiteral("player ") + call);
    }
    bool stopped()
    {
        if (failing)
            return false;
        if (state != 1)
            statusText = stoppedStatus;
        state = 1;
        position = 0;
        return true;
    }

public:

    QWidget* widget() override
    {
        if (!m_widget)
            m_widget = new QWidget;
        return m_widget;
    }
    void setEventSink(IMediaPlayerEvents* s) override { sink = s; }

    bool setURL(const QString& u) override
    {
        note(QStringLiteral("setURL ") + u);
        if (failing)
            return false;
        url = u;
        currentMedia = !u.isEmpty();
        return true;
    }
    QString URL() const override { return url; }
    void prepare(const QString& u) override { note(QStringLiteral("prepare ") + u); }
    // Like the real control: stop reports the stopped state at once, close forgets the media.
    bool stop() override
    {
        note(QStringLiteral("stop"));
        return stopped();
    }
    bool close() override
    {
        note(QStringLiteral("close"));
        if (!stopped())
            return false;
        currentMedia = false;
        return true;
    }
    double currentPosition() const override { return failing ? 0 : position; }
    bool hasCurrentMedia() const override { return currentMedia; }
    QString getItemInfo(const QString& attribute) const override
    {
        if (failing || !currentMedia)
            return {};
        if (attribute == QLatin1String("title"))
            return title;
        if (attribute == QLatin1String("duration"))
            return duration;
        return {};
    }
    int playState() const override { return state; }
    QString status() const override { return statusText; }

    int volume() const override { return vol; }
    void setVolume(int v) override
    {
        note(QStringLiteral("setVolume ") + QString::number(v));
        if (!failing)
            vol = v < 0 ? 0 : (v > 100 ? 100 : v);
    }
    bool mute() const override { return muted; }
    void setMute(bool m) override
    {
        note(QStringLiteral("setMute ") + (m ? QStringLiteral("true") : QStringLiteral("false")));
        if (!failing)
            muted = m;
    }
    void setAutoStart(bool on) override { record(QStringLiteral("setAutoStart"), on, autoStart); }
    void setEnableErrorDialogs(bool on) override { record(QStringLiteral("setEnableErrorDialogs"), on, enableErrorDialogs); }
    void setEnabled(bool on) override { record(QStringLiteral("setEnabled"), on, enabled); }
    void setEnableContextMenu(bool on) override { record(QStringLiteral("setEnableContextMenu"), on, enableContextMenu); }
    bool fullScreen() const override { return full; }
    void setFullScreen(bool on) override { record(QStringLiteral("setFullScreen"), on, full); }
    bool stretchToFit() const override { return stretch; }
    void setStretchToFit(bool on) override { record(QStringLiteral("setStretchToFit"), on, stretch); }
    QString versionInfo() const override { return version; }
    QString engineVersion(const QString& library) const override { return engineVersions.value(library); }
    // Pausing live radio, when canPause: the state moves as the real control's does, and
    // the change is raised as it would raise it.
    bool canPause = false;
    bool behind = false;
    bool pause() override
    {
        note(QStringLiteral("pause"));
        if (!canPause || state != 3) return false;
        behind = true;
        emitPlayStateChange(2);
        return true;
    }
    bool play() override
    {
        note(QStringLiteral("play"));
        if (!canPause || state != 2) return false;
        emitPlayStateChange(3);
        return true;
    }
    bool goLive() override
    {
        note(QStringLiteral("goLive"));
        if (!behind) return false;
        behind = false;
        if (state == 2) emitPlayStateChange(3);
        return true;
    }
    bool behindLive() const override { return behind; }
    void emitTitleChange(const QString& t)
    {
        title = t;
        if (sink) sink->TitleChange(t);
    }

private:
    void record(const QString& name, bool on, bool& field)
    {
        note(name + (on ? QStringLiteral(" true") : QStringLiteral(" false")));
        if (!failing)
            field = on;
    }
    QPointer<QWidget> m_widget;
};
