// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>

// A live server starts every new listener with a burst of what it sent just before.
// After a reconnect that burst begins with audio the listener has already heard: this
// drops it, but only where the new audio repeats the end of what was heard byte for byte
// right up to that end, so nothing that was never heard is lost.
class BurstTrim {
public:
    // heard: the end of the audio the listener received before (may be empty).
    explicit BurstTrim(QByteArray heard) : m_heard(std::move(heard)) {}
    // Returns what of the new audio is to be passed on, in order.
    QByteArray feed(const QByteArray& audio);
    // The line ended: whatever is still held goes on untrimmed.
    QByteArray finish();
    // Bytes of new audio dropped as heard before.
    qsizetype dropped() const { return m_dropped; }
    bool looking() const { return m_looking; }

    // Enough compressed audio to be found in few places only.
    static constexpr qsizetype kProbe = 2048;

private:
    QByteArray pass();

    bool m_looking = true;
    QByteArray m_heard;
    QByteArray m_pending;          // new audio held while looking
    QList<qsizetype> m_candidates; // where the probe stands in what was heard, latest first
    qsizetype m_dropped = 0;
};
