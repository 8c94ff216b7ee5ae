#pragma once
#include <QByteArray>
#include <QList>

// A stream with in-band titles (the "icy-metaint" of a shoutcast-style server) carries
// a metadata block after every `interval` bytes of audio: one length byte n, then
// n * 16 bytes. Interval 0 means no titles: everything is audio.

// Takes the blocks out of what the server sends.
class IcySplitter {
public:
    explicit IcySplitter(int interval) : m_interval(interval) {}
    // Appends the audio in data to audio, and every whole metadata block to blocks
    // (with its length byte).
    void feed(const QByteArray& data, QByteArray& audio, QList<QByteArray>& blocks);

private:
    int m_interval;
    qsizetype m_audioLeft = -1;   // audio bytes before the next block; -1: not started
    QByteArray m_block;           // a block being read
    qsizetype m_blockSize = -1;   // its whole size once the length byte is in
};

// Puts blocks back at the interval, counting only the audio handed to it: the audio may
// have been cut anywhere, the titles still arrive where a reader expects them.
class IcyJoiner {
public:
    explicit IcyJoiner(int interval) : m_interval(interval) {}
    // A block to send at the next place for one (replaces one not sent yet).
    void title(const QByteArray& block) { m_pending = block; }
    QByteArray join(const QByteArray& audio);

private:
    int m_interval;
    qsizetype m_sinceBlock = 0;
    QByteArray m_pending;
};
