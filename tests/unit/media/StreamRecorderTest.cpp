// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/StreamRecorder.h"
#include "tests/unit/media/RecordFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>

namespace {

const StreamFixture& mp3()
{
    static const StreamFixture f = StreamFixture::make(QStringLiteral("mp3"), 6);
    return f;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tags ffprobe reads of a file, "key=value" lines, lower-case keys.
QMap<QString, QString> tagsOf(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
    probe.waitForFinished(30000);
    QMap<QString, QString> tags;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1String("TAG:")) && eq > 0)
            tags.insert(line.mid(4, eq - 4).toLower(), line.mid(eq + 1));
    }
    return tags;
}

bool waitDone(const StreamRecorder& recorder)
{
    QElapsedTimer t;
    t.start();
    while (!recorder.done() && t.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return recorder.done();
}

// Feeds the fixture in network-sized pieces; a title changes at each offset of changes.
void feed(StreamRecorder& recorder, const QByteArray& stream, const QList<qsizetype>& changes, const QStringList& titles)
{
    qsizetype at = 0;
    int title = 0;
    while (at < stream.size()) {
        qsizetype end = qMin(stream.size(), at + 1400);
        if (title < changes.size() && changes[title] < end && changes[title] > at)
            end = changes[title];
        if (title < changes.size() && changes[title] == at)
            ++title;
        recorder.feed(stream.mid(at, end - at), titles[title]);
        at = end;
    }
}

struct PartialCase {
    const char* name;
    StreamRecorder::Partial partial;
    QList<int> kept;        // songs that stay, by their place
    QList<int> marked;      // of those, tagged partial
};

class RecorderPartialSongs : public ::testing::TestWithParam<PartialCase> {};

TEST_P(RecorderPartialSongs, OneFilePerTitleCutOnFrames)
{
    const PartialCase& c = GetParam();
    const StreamFixture& f = mp3();
    ASSERT_GT(f.frames.size(), 150);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Maple Classics");
    StreamRecorder recorder({folder, QStringLiteral("Maple Classics"), c.partial}, nullptr);
    // The recording starts inside frame 2; the titles change inside frames 60 and 120.
    const qsizetype start = f.frames[2] + 30;
    const QList<qsizetype> changes = {f.frames[60] + 100 - start, f.frames[120] + 5 - start};
    const QStringList titles = {QStringLiteral("First Artist - Opening"), QStringLiteral("Second Artist - Middle"),
                                QStringLiteral("Last Song")};
    feed(recorder, f.bytes.mid(start), changes, titles);
    recorder.finish();
    ASSERT_TRUE(waitDone(recorder));
    EXPECT_TRUE(recorder.fault().isEmpty()) << recorder.fault().toStdString();

    const QString names[3] = {QStringLiteral("First Artist - Opening.mp3"), QStringLiteral("Second Artist - Middle.mp3"),
                              QStringLiteral("Last Song.mp3")};
    const QByteArray audio[3] = {f.bytes.mid(f.frames[3], f.frames[61] - f.frames[3]),
                                 f.bytes.mid(f.frames[61], f.frames[121] - f.frames[61]), f.bytes.mid(f.frames[121])};
    const QStringList artists = {QStringLiteral("First Artist"), QStringLiteral("Second Artist"), QString()};
    const QStringList songTitles = {QStringLiteral("Opening"), QStringLiteral("Middle"), QStringLiteral("Last Song")};
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), c.kept.size());
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + QLatin1Char('/') + names[i];
        if (!c.kept.contains(i)) {
            EXPECT_FALSE(QFile::exists(path)) << names[i].toStdString();
            continue;
        }
        ASSERT_TRUE(QFile::exists(path)) << names[i].toStdString();
        const QByteArray file = contents(path);
        EXPECT_TRUE(withoutId3v2(file) == audio[i]) << names[i].toStdString() << " holds " << withoutId3v2(file).size()
                                                    << " bytes of audio, not " << audio[i].size();
        const auto tags = tagsOf(path);
        EXPECT_EQ(tags.value(QStringLiteral("title")), songTitles[i]);
        EXPECT_EQ(tags.value(QStringLiteral("artist")), artists[i]);
        EXPECT_EQ(tags.value(QStringLiteral("album")), QStringLiteral("Maple Classics"));
        EXPECT_EQ(tags.value(QStringLiteral("date")), QDate::currentDate().toString(Qt::ISODate));
        EXPECT_EQ(tags.value(QStringLiteral("comment")), c.marked.contains(i) ? QStringLiteral("partial") : QString())
            << names[i].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, RecorderPartialSongs,
                         ::testing::Values(PartialCase{"keep", StreamRecorder::Partial::Keep, {0, 1, 2}, {}},
                                           PartialCase{"mark", StreamRecorder::Partial::Mark, {0, 1, 2}, {0, 2}},
                                           PartialCase{"drop", StreamRecorder::Partial::Drop, {1}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamRecorder, TitlesThatComeBackEveryFewFramesGiveNumberedFiles)
{
    const StreamFixture& f = mp3();
    QTemporaryDir dir;
    StreamRecorder recorder({dir.path(), QStringLiteral("Radio"), StreamRecorder::Partial::Keep}, nullptr);
    QList<qsizetype> changes;
    QStringList titles = {QStringLiteral("A - One")};
    // A title every 20 frames, two of them again and again, one of only blanks, one of 10 kB.
    for (int frame = 20, n = 0; frame + 20 < f.frames.size(); frame += 20, ++n) {
        changes.append(f.frames[frame] + 7);
        titles.append(n % 4 == 0 ? QStringLiteral("B - Two") : n % 4 == 1 ? QStringLiteral("A - One")
                      : n % 4 == 2 ? QStringLiteral("   ") : QString(10 * 1024, QLatin1Char('z')));
    }
    feed(recorder, f.bytes, changes, titles);
    recorder.finish();
    ASSERT_TRUE(waitDone(recorder));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), titles.size());
    EXPECT_TRUE(files.contains(QStringLiteral("A - One.mp3")));
    EXPECT_TRUE(files.contains(QStringLiteral("A - One (2).mp3")));
    EXPECT_TRUE(files.contains(QStringLiteral("B - Two (2).mp3")));
    QByteArray all;
    for (const QString& path : recorder.files()) {
        EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 200);
        all += withoutId3v2(contents(path));
    }
    // Together, the stream from its first frame, nothing lost or doubled.
    EXPECT_TRUE(all == f.bytes) << all.size() << " of " << f.bytes.size();
}

TEST(StreamRecorder, AFolderThatCannotBeMadeStopsTheRecordingWithAMessage)
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString told;
    std::mutex m;
    StreamRecorder recorder({dir.path() + QStringLiteral("/file/Radio"), QStringLiteral("Radio"), StreamRecorder::Partial::Keep},
                            [&](const QString& why) {
                                std::lock_guard lock(m);
                                told = why;
                            });
    recorder.feed(mp3().bytes.left(20000), QStringLiteral("A - B"));
    ASSERT_TRUE(waitDone(recorder));
    EXPECT_TRUE(recorder.fault().startsWith(QStringLiteral("Recording stopped: "))) << recorder.fault().toStdString();
    std::lock_guard lock(m);
    EXPECT_EQ(told, recorder.fault());
}

// A file that may not grow (the process's file size limit, as a full disk): the recording
// stops with the reason, the finished song stays whole, the song being written ends on its
// last whole frame, and the process goes on (the limit's signal does not end it).
TEST(StreamRecorder, AWriteThatFailsKeepsFinishedSongsWholeAndTheCurrentOneOnAFrame)
{
    const StreamFixture& f = mp3();
    QTemporaryDir dir;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 40000;
    QString told;
    std::mutex m;
    {
        StreamRecorder recorder({dir.path(), QStringLiteral("Radio"), StreamRecorder::Partial::Keep}, [&](const QString& why) {
            std::lock_guard lock(m);
            told = why;
        });
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        feed(recorder, f.bytes, {f.frames[30] + 3}, {QStringLiteral("A - Short"), QStringLiteral("B - Long")});
        ASSERT_TRUE(waitDone(recorder));
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(recorder.fault().contains(QStringLiteral("File too large"))) << recorder.fault().toStdString();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    {
        std::lock_guard lock(m);
        EXPECT_TRUE(told.startsWith(QStringLiteral("Recording stopped: "))) << told.toStdString();
    }
    const QByteArray first = withoutId3v2(contents(dir.path() + QStringLiteral("/A - Short.mp3")));
    EXPECT_TRUE(first == f.bytes.left(f.frames[31])) << first.size();
    const QByteArray current = contents(dir.path() + QStringLiteral("/B - Long.mp3"));
    ASSERT_GT(current.size(), 0);
    EXPECT_LE(current.size(), 40000);
    const qsizetype end = f.frames[31] + current.size();
    EXPECT_TRUE(f.frames.contains(end)) << "ends inside a frame: " << end;
    EXPECT_TRUE(current == f.bytes.mid(f.frames[31], current.size()));
}

} // namespace

namespace {

// An AAC station: its songs end in ".aac", cut on ADTS frames, with their tags readable.
TEST(StreamRecorder, AnAacStreamGivesAacSongs)
{
    static const StreamFixture f = StreamFixture::make(QStringLiteral("adts"), 4);
    ASSERT_GT(f.frames.size(), 100);
    QTemporaryDir dir;
    StreamRecorder recorder({dir.path(), QStringLiteral("Radio"), StreamRecorder::Partial::Keep}, nullptr);
    feed(recorder, f.bytes, {f.frames[50] + 9}, {QStringLiteral("One - First"), QStringLiteral("Two - Second")});
    recorder.finish();
    ASSERT_TRUE(waitDone(recorder));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"One - First.aac", "Two - Second.aac"}));
    const QString second = dir.path() + QStringLiteral("/Two - Second.aac");
    EXPECT_TRUE(withoutId3v2(contents(second)) == f.bytes.mid(f.frames[51]));
    EXPECT_EQ(tagsOf(second).value(QStringLiteral("title")), QStringLiteral("Second"));
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", second});
    probe.waitForFinished(30000);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(probe.readAllStandardError().trimmed().toStdString(), "");
}

} // namespace
