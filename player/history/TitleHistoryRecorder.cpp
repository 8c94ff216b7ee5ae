// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleHistoryRecorder.h"

#include "player/history/TitleText.h"

bool TitleHistoryRecorder::title(const QString& raw, const Where& where, qint64 nowMs)
{
    const QString text = TitleText::clean(raw);
    if (text.isEmpty()) return false;
    if (m_open && text == m_title && where.address == m_address) return false;
    // The station showing its name between songs ends the song before it.
    silence(nowMs);
    if (TitleText::repeatsStation(text, where.channel)) return false;
    TitleEntry entry;
    entry.title = text;
    entry.channel = TitleText::clean(where.channel);
    entry.country = TitleText::clean(where.country);
    entry.address = where.address.left(TitleText::kMaxLength);
    entry.startedMs = nowMs;
    m_sink.begin(entry);
    m_open = true;
    m_title = text;
    m_address = where.address;
    m_startedMs = nowMs;
    return true;
}

void TitleHistoryRecorder::silence(qint64 nowMs)
{
    if (!m_open) return;
    m_open = false;
    m_sink.finish(qMax<qint64>(0, (nowMs - m_startedMs) / 1000));
}

bool TitleHistoryRecorder::heard(int playState)
{
    // Playing, buffering, waiting and reconnecting keep the same title going.
    return playState == 3 || playState == 6 || playState == 7 || playState == 11;
}
