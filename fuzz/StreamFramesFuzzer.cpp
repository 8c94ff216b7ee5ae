// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes as a live station's stream, in pieces and with titles, to what the
// recorder and the pause read from it: the frame splitter gives back every byte once and
// in order, its frame pieces are whole frames end to end; the frame clock never runs
// backwards; and a title, whatever it holds, becomes one plain file name.
#include "fuzz/TextChecks.h"
#include "platform/linux/mediaplayer/FrameClock.h"
#include "platform/linux/mediaplayer/FrameSplitter.h"
#include "platform/linux/mediaplayer/RecordingName.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void checkName(const QString& text)
{
    const QString name = RecordingName::safe(text, QStringLiteral(".mp3"), QStringLiteral("fallback"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))) std::abort();
    if (name.toUtf8().size() > RecordingName::kMaxBytes || hasControl(name)) std::abort();
}

// Whole frames end to end, as the splitter's own header reading sees them.
void checkFrames(FrameSplitter::Format format, const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const int length = FrameSplitter::frameLength(format, p + at, bytes.size() - at);
        if (length <= 0 || at + length > bytes.size()) std::abort();
        at += length;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    // The first byte sets the size of the pieces, the second how often a title comes; the
    // rest is the stream, whose first 64 bytes are also a title.
    const int piece = 1 + data[0] % 97;
    const int titleEvery = 1 + data[1] % 7;
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const QString title = QString::fromUtf8(stream.left(64));
    checkName(title);
    RecordingName::artistAndTitle(title);

    FrameSplitter splitter;
    FrameClock clock;
    QByteArray out;
    qint64 lastMicros = 0;
    int n = 0;
    for (qsizetype at = 0; at < stream.size(); at += piece, ++n) {
        const QByteArray chunk = stream.mid(at, piece);
        splitter.feed(chunk, n % titleEvery == 0 ? std::optional<QString>(title) : std::nullopt);
        clock.feed(chunk);
        if (clock.micros() < lastMicros) std::abort();
        lastMicros = clock.micros();
        for (const FrameSplitter::Piece& p : splitter.take()) {
            if (p.frames && splitter.format() != FrameSplitter::Format::Unknown) checkFrames(splitter.format(), p.bytes);
            out += p.bytes;
        }
    }
    // What was given out and what is held back are the stream, once and in order.
    if (out.size() + splitter.held() != stream.size() || stream.left(out.size()) != out) std::abort();
    return 0;
}
