// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Cuts a live MP3 or AAC (ADTS) stream between its frames: the bytes come in as the
// station sent them, with the titles where they began, and go out as whole frames, a new
// title starting with the first frame that begins at or after the byte where it came.
// A frame is taken as one only when the next one follows it, so sync bytes inside the
// audio start nothing; what lies between frames goes out with them, as it came.
class FrameSplitter {
public:
    enum class Format { Unknown, Mp3, Aac };
    struct Piece {
        QByteArray bytes;
        std::optional<QString> title;   // set: a new song starts with these bytes
        bool frames = true;              // whole frames; else what lay between them
    };

    // The frame's length when a frame header starts at p (size bytes there), else 0.
    static int frameLength(Format format, const unsigned char* p, qsizetype size);
    static constexpr int kHeader = 7;   // enough of a header to tell either format

    // The next bytes of the stream; newTitle: a title that begins with the first of them.
    void feed(const QByteArray& bytes, const std::optional<QString>& newTitle = std::nullopt);
    // What is ready to be written, in order.
    QList<Piece> take();
    Format format() const { return m_format; }
    // Bytes held back: the start of a frame not yet whole.
    qsizetype held() const { return m_buffer.size() - m_at; }

private:
    // The frame at m_at: its length, or 0 when none starts there (or too few bytes: -1).
    int frameAt(qsizetype at, Format* kind) const;
    void emitBytes(qsizetype length, bool frame);
    void scan();

    QByteArray m_buffer;
    qsizetype m_at = 0;          // first byte not yet given out
    qint64 m_base = 0;           // stream offset of m_buffer[0]
    Format m_format = Format::Unknown;
    bool m_locked = false;
    struct Cut {
        qint64 offset;
        QString title;
    };
    QList<Cut> m_cuts;
    QList<Piece> m_out;
};
