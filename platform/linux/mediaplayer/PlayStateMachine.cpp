// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/PlayStateMachine.h"

#include <utility>

PlayStateMachine::PlayStateMachine(std::function<void(int)> onChange)
    : m_onChange(std::move(onChange))
{
}

void PlayStateMachine::set(int state, const QString& status)
{
    m_status = status;
    if (state != Buffering)
        m_reconnecting = false;
    if (state == m_state)
        return;
    m_state = state;
    if (m_onChange)
        m_onChange(state);
}

void PlayStateMachine::opened(bool autoStart)
{
    m_entryPlayed = false;
    m_bridging = false;
    if (autoStart)
        set(Transitioning, QStringLiteral("Connecting..."));
    else
        set(Ready, QStringLiteral("Ready"));
}

void PlayStateMachine::stopped()
{
    m_bridging = false;
    // A stop after a failure keeps the failure's sentence for the status line.
    if (m_state == Stopped)
        return;
    set(Stopped, QStringLiteral("Stopped"));
}

void PlayStateMachine::failedToOpen()
{
    set(Stopped, QStringLiteral("Unable to open the playlist"));
}

void PlayStateMachine::entryStarted()
{
    m_bridging = false;
    // A try of a dropped stream keeps saying that it reconnects until sound is back.
    if (m_state == Stopped || m_state == Ready || m_reconnecting)
        return;
    m_entryPlayed = false;
    set(Transitioning, QStringLiteral("Connecting..."));
}

void PlayStateMachine::entryLoaded()
{
    if (m_state != Transitioning)
        return;
    set(Buffering, QStringLiteral("Buffering"));
}

void PlayStateMachine::playbackStarted()
{
    if (m_state != Transitioning && m_state != Buffering)
        return;
    m_entryPlayed = true;
    set(Playing, QStringLiteral("Playing"));
}

void PlayStateMachine::cacheStalled(bool stalled)
{
    if (m_state == Paused)
        return;
    if (m_reconnecting || m_bridging)
        return;
    if (stalled && m_state == Playing)
        set(Buffering, QStringLiteral("Buffering"));
    else if (!stalled && m_state == Buffering && m_entryPlayed)
        set(Playing, QStringLiteral("Playing"));
}

void PlayStateMachine::entryEnded(EndReason reason, bool lastEntry)
{
    m_bridging = false;
    if (m_state == Stopped || m_state == Ready)
        return;
    if (!lastEntry) {
        set(Transitioning, QStringLiteral("Connecting..."));
        return;
    }
    switch (reason) {
    case EndReason::Failed:
        set(Stopped, m_entryPlayed ? QStringLiteral("The stream was interrupted")
                                   : QStringLiteral("Unable to connect to the stream"));
        break;
    case EndReason::Finished:
        set(MediaEnded, QStringLiteral("Finished"));
        set(Stopped, QStringLiteral("Stopped"));
        break;
    case EndReason::Other:
        set(Stopped, QStringLiteral("Stopped"));
        break;
    }
}

void PlayStateMachine::reconnecting()
{
    if (m_state == Stopped || m_state == Ready)
        return;
    m_bridging = false;
    set(Buffering, QStringLiteral("Reconnecting..."));
    m_reconnecting = true;
}

void PlayStateMachine::bridging(bool on)
{
    m_bridging = on;
    if (m_state != Playing && m_state != Buffering)
        return;
    // The state stays: the core plays on from what it holds.
    if (on)
        set(m_state, QStringLiteral("Reconnecting..."));
    else
        set(m_state, m_state == Playing ? QStringLiteral("Playing") : QStringLiteral("Buffering"));
}

bool PlayStateMachine::paused(bool on)
{
    if (on) {
        if (m_state != Playing && !(m_state == Buffering && m_entryPlayed))
            return false;
        set(Paused, QStringLiteral("Paused"));
        return true;
    }
    if (m_state != Paused)
        return false;
    // Whether it must wait for data again, the core tells next.
    set(Playing, m_bridging ? QStringLiteral("Reconnecting...") : QStringLiteral("Playing"));
    return true;
}
