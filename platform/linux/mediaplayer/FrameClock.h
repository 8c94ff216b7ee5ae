// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QtGlobal>

// The playing time of an MP3 or AAC (ADTS) byte stream, counted frame by frame as the
// bytes go by: the time at which a decoder that got the same bytes plays a given byte.
// Bytes that are no frame (a cut in the middle of one, junk) are stepped over as a
// decoder resynchronises.
class FrameClock {
public:
    void feed(const char* data, qint64 size);
    void feed(const QByteArray& data) { feed(data.constData(), data.size()); }
    // Playing time of the whole frames fed so far, in microseconds.
    qint64 micros() const { return m_micros; }
    qint64 millis() const { return m_micros / 1000; }
    // Bytes of whole frames per second of playing time; 0 until a second has gone by.
    qint64 bytesPerSecond() const;
    void reset();

private:
    // Length in bytes and playing time of a frame whose header starts at h; 0 when h
    // holds no header.
    struct Frame {
        int bytes = 0;
        qint64 micros = 0;
    };
    static Frame frameAt(const unsigned char* h);

    QByteArray m_head;     // bytes of a header not yet complete
    qint64 m_skip = 0;     // bytes of the current frame still to come
    qint64 m_micros = 0;
    qint64 m_frameBytes = 0;
};
