#pragma once
#include <QByteArray>

// A live server starts every new listener with a burst of what it sent just before.
// After a reconnect that burst begins with audio the listener has already heard: this
// drops it, by finding where the new audio continues the old one, byte for byte.
class BurstTrim {
public:
    // heard: the end of the audio the listener received before (may be empty).
    explicit BurstTrim(QByteArray heard) : m_heard(std::move(heard)) {}
    // Returns what of the new audio is to be passed on, in order.
    QByteArray feed(const QByteArray& audio);
    // Bytes of new audio dropped as heard before.
    qsizetype dropped() const { return m_dropped; }

    // Enough compressed audio to be found in one place only.
    static constexpr qsizetype kProbe = 2048;

private:
    enum class Stage { Looking, Dropping, Passing };
    Stage m_stage = Stage::Looking;
    QByteArray m_heard;
    QByteArray m_pending;     // new audio held while looking
    qsizetype m_matchAt = 0;  // next heard byte the new audio should repeat
    qsizetype m_dropped = 0;
};
