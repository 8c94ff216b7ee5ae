// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/FrameSplitter.h"
#include "tests/unit/media/RecordFixtures.h"

#include <gtest/gtest.h>

namespace {

const StreamFixture& fixture(const QString& format)
{
    static const StreamFixture mp3 = StreamFixture::make(QStringLiteral("mp3"), 3);
    static const StreamFixture adts = StreamFixture::make(QStringLiteral("adts"), 3);
    return format == QLatin1String("mp3") ? mp3 : adts;
}

struct Fed {
    QByteArray all;
    QList<qsizetype> starts;   // where each titled piece starts in all
    QStringList titles;
};

// Feeds stream in pieces of step bytes, a title starting at each offset of cuts.
Fed run(const QByteArray& stream, qsizetype step, const QList<qsizetype>& cuts)
{
    FrameSplitter splitter;
    Fed out;
    qsizetype at = 0;
    int cut = 0;
    while (at < stream.size()) {
        qsizetype end = qMin(stream.size(), at + step);
        std::optional<QString> title;
        if (cut < cuts.size() && cuts[cut] == at)
            title = QStringLiteral("Title %1").arg(++cut);
        if (cut < cuts.size() && cuts[cut] < end)
            end = cuts[cut];
        splitter.feed(stream.mid(at, end - at), title);
        for (const FrameSplitter::Piece& piece : splitter.take()) {
            if (piece.title) {
                out.starts.append(out.all.size());
                out.titles.append(*piece.title);
            }
            out.all += piece.bytes;
        }
        at = end;
    }
    return out;
}

struct SplitCase {
    const char* name;
    const char* format;
    qsizetype step;                 // bytes handed over at a time
    QList<int> cutFrames;           // a title starts at this frame...
    QList<int> cutInto;             // ...this many bytes into it
};

class FrameSplitterCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FrameSplitterCases, ANewTitleStartsWithTheFirstFrameAtOrAfterItsByte)
{
    const SplitCase& c = GetParam();
    const StreamFixture& f = fixture(QString::fromLatin1(c.format));
    ASSERT_GT(f.frames.size(), 40) << "ffmpeg made no stream";
    QList<qsizetype> cuts;
    QList<qsizetype> expected;
    QStringList titles;
    for (qsizetype i = 0; i < c.cutFrames.size(); ++i) {
        const qsizetype at = f.frames[c.cutFrames[i]] + c.cutInto[i];
        cuts.append(at);
        // Two titles before one frame: the later one starts there.
        if (!expected.isEmpty() && expected.last() == f.frameAtOrAfter(at)) {
            expected.removeLast();
            titles.removeLast();
        }
        expected.append(f.frameAtOrAfter(at));
        titles.append(QStringLiteral("Title %1").arg(i + 1));
    }
    const Fed out = run(f.bytes, c.step, cuts);
    // Every byte goes out, in order.
    EXPECT_EQ(out.all.size(), f.bytes.size());
    EXPECT_TRUE(out.all == f.bytes);
    EXPECT_EQ(out.starts, expected);
    EXPECT_EQ(out.titles, titles);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FrameSplitterCases,
    ::testing::Values(
        SplitCase{"mp3_on_a_frame_boundary", "mp3", 4096, {10, 30}, {0, 0}},
        SplitCase{"mp3_mid_frame", "mp3", 4096, {10, 30}, {1, 200}},
        SplitCase{"mp3_last_byte_of_a_frame", "mp3", 1000, {12}, {-1}},
        SplitCase{"mp3_byte_by_byte", "mp3", 1, {5, 6}, {3, 0}},
        SplitCase{"mp3_two_titles_in_one_frame", "mp3", 4096, {20, 20}, {2, 100}},
        SplitCase{"aac_on_a_frame_boundary", "adts", 4096, {10, 30}, {0, 0}},
        SplitCase{"aac_mid_frame", "adts", 777, {10, 30}, {3, 50}},
        SplitCase{"aac_byte_by_byte", "adts", 1, {7}, {5}}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame header inside the audio of a frame starts nothing.
TEST(FrameSplitter, SyncBytesInsideAFrameStartNothing)
{
    for (const char* format : {"mp3", "adts"}) {
        StreamFixture f = fixture(QString::fromLatin1(format));
        // A copy of the next frame's header in the middle of frame 10.
        const qsizetype inside = f.frames[10] + (f.frames[11] - f.frames[10]) / 2;
        QByteArray stream = f.bytes;
        stream.replace(inside, FrameSplitter::kHeader, f.bytes.mid(f.frames[11], FrameSplitter::kHeader));
        const Fed out = run(stream, 512, {inside});
        EXPECT_EQ(out.starts, QList<qsizetype>{f.frames[11]}) << format;
        EXPECT_TRUE(stream.startsWith(out.all)) << format;
    }
}

// A stream joined in the middle of a frame, after bytes that look like a header: what
// comes before the first real pair of frames starts no title.
TEST(FrameSplitter, FindsTheFirstRealFrameAfterJunk)
{
    for (const char* format : {"mp3", "adts"}) {
        const StreamFixture& f = fixture(QString::fromLatin1(format));
        const QByteArray header = f.bytes.mid(f.frames[4], FrameSplitter::kHeader);
        const QByteArray junk = QByteArray("\x00\x11", 2) + header + QByteArray(300, '\x5a');
        const QByteArray stream = junk + f.bytes.mid(f.frames[3] + 17);
        FrameSplitter splitter;
        splitter.feed(stream.left(5000));
        splitter.feed(stream.mid(5000, 100), QStringLiteral("Next"));
        splitter.feed(stream.mid(5100));
        QByteArray all;
        qsizetype titled = -1;
        for (const auto& piece : splitter.take()) {
            if (piece.title)
                titled = all.size();
            all += piece.bytes;
        }
        EXPECT_NE(splitter.format(), FrameSplitter::Format::Unknown) << format;
        const qsizetype firstReal = junk.size() + (f.frames[4] - (f.frames[3] + 17));
        // The title begins on a real frame of the stream at or after its byte.
        const qsizetype expected = junk.size() + f.frameAtOrAfter(5000 - junk.size() + f.frames[3] + 17) - (f.frames[3] + 17);
        EXPECT_EQ(titled, expected) << format;
        EXPECT_GE(titled, firstReal) << format;
        EXPECT_TRUE(stream.startsWith(all)) << format;

        // A title that comes just before the false header starts on the first real frame.
        const Fed early = run(stream, 700, {2});
        EXPECT_EQ(early.starts, QList<qsizetype>{firstReal}) << format;
    }
}

struct HeaderCase {
    const char* name;
    FrameSplitter::Format format;
    QByteArray header;
    int length;
};

TEST(FrameSplitter, ReadsTheLengthOfAFrameFromItsHeader)
{
    const HeaderCase cases[] = {
        {"MPEG-1 layer III 128k 44.1k", FrameSplitter::Format::Mp3, QByteArray::fromHex("fffb900000000000"), 417},
        {"same, padded", FrameSplitter::Format::Mp3, QByteArray::fromHex("fffb920000000000"), 418},
        {"MPEG-2 layer III 64k 22.05k", FrameSplitter::Format::Mp3, QByteArray::fromHex("fff3800000000000"), 208},
        {"MPEG-1 layer II 192k 48k", FrameSplitter::Format::Mp3, QByteArray::fromHex("fffda40000000000"), 576},
        {"free bit rate", FrameSplitter::Format::Mp3, QByteArray::fromHex("fffb000000000000"), 0},
        {"bad bit rate", FrameSplitter::Format::Mp3, QByteArray::fromHex("fffbf00000000000"), 0},
        {"reserved version", FrameSplitter::Format::Mp3, QByteArray::fromHex("ffeb900000000000"), 0},
        {"ADTS as MP3", FrameSplitter::Format::Mp3, QByteArray::fromHex("fff1508021bffc00"), 0},
        {"ADTS 269 bytes", FrameSplitter::Format::Aac, QByteArray::fromHex("fff1508021bffc00"), 269},
        {"ADTS with CRC", FrameSplitter::Format::Aac, QByteArray::fromHex("fff0508021bffc00"), 269},
        {"ADTS too short", FrameSplitter::Format::Aac, QByteArray::fromHex("fff1508000dffc00"), 0},
        {"ADTS bad rate", FrameSplitter::Format::Aac, QByteArray::fromHex("fff1748021bffc00"), 0},
        {"MP3 as ADTS", FrameSplitter::Format::Aac, QByteArray::fromHex("fffb900000000000"), 0},
    };
    for (const HeaderCase& c : cases)
        EXPECT_EQ(FrameSplitter::frameLength(c.format, reinterpret_cast<const unsigned char*>(c.header.constData()), c.header.size()),
                  c.length)
            << c.name;
}

} // namespace
