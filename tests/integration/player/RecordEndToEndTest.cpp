// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a station in the real player against a world of its own, whose station changes
// its title while it is recorded; beside the player the test listens to the same stream
// itself, as any listener with in-band titles, to know what the station sent.
#include "tests/integration/player/PlayerDriver.h"
#include "player/shell/RecordMenu.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

const QString kWorld = QString::fromUtf8(qgetenv("VELMORIA_LIST_SERVER"));
const QString kWorldState = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_STATE"));
const QString kWorldScript = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_SCRIPT"));
const QString kMount = QStringLiteral("/streams/radio1.mp3");

bool waitUntil(const std::function<bool()>& done, int ms) { return PlayerDriver::waitUntil(done, ms); }

QString musicFolder() { return QDir::currentPath() + QStringLiteral("/music"); }
QString channelFolder() { return musicFolder() + QStringLiteral("/Maple Classics"); }

bool setTitle(const QString& text)
{
    return QProcess::execute(QStringLiteral("bash"), {kWorldScript, QStringLiteral("title"), kWorldState, QStringLiteral("radio1.mp3"), text}) == 0;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray withoutId3v2(const QByteArray& file)
{
    if (file.size() < 10 || !file.startsWith("ID3"))
        return file;
    const auto b = [&](int i) { return static_cast<qsizetype>(static_cast<unsigned char>(file[i]) & 0x7F); };
    return file.mid(10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9)) + ((file[5] & 0x10) ? 10 : 0));
}

struct Probe {
    int status = -1;
    QString errors;
    QMap<QString, QString> tags;
    QList<QPair<qint64, qint64>> packets;   // of the audio alone: offset, size
};

// What ffprobe says of a file: its errors, its tags, and the frames of its audio.
Probe probe(const QString& path)
{
    Probe out;
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
    p.waitForFinished(30000);
    out.status = p.exitCode();
    out.errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1String("TAG:")) && eq > 0)
            out.tags.insert(line.mid(4, eq - 4).toLower(), line.mid(eq + 1));
    }
    QProcess frames;
    frames.start(QStringLiteral("ffprobe"), {"-v", "error", "-f", "mp3", "-show_entries", "packet=pos,size", "-of", "compact=p=0", "pipe:0"});
    frames.waitForStarted();
    frames.write(withoutId3v2(contents(path)));
    frames.closeWriteChannel();
    frames.waitForFinished(30000);
    for (const QByteArray& line : frames.readAllStandardOutput().split('\n')) {
        qint64 pos = -1;
        qint64 size = -1;
        for (const QByteArray& field : line.trimmed().split('|')) {
            if (field.startsWith("pos="))
                pos = field.mid(4).toLongLong();
            else if (field.startsWith("size="))
                size = field.mid(5).toLongLong();
        }
        if (pos >= 0 && size > 0)
            out.packets.append({pos, size});
    }
    return out;
}

// The length of an MPEG-1 layer III frame (the test station's format) by its header.
qint64 frameLength(const QByteArray& audio, qint64 at)
{
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    if (at + 4 > audio.size())
        return -1;
    const auto* h = reinterpret_cast<const unsigned char*>(audio.constData() + at);
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA || !kbps[h[2] >> 4] || !rates[(h[2] >> 2) & 3])
        return -1;
    return 144 * kbps[h[2] >> 4] * 1000 / rates[(h[2] >> 2) & 3] + ((h[2] >> 1) & 1);
}

// The audio is whole frames, end to end, as ffprobe finds them and as their headers say.
bool wholeFrames(const Probe& p, const QByteArray& audio)
{
    if (p.packets.isEmpty() || p.packets.first().first != 0)
        return false;
    qint64 next = 0;
    for (const auto& [pos, length] : p.packets) {
        if (pos != next || frameLength(audio, pos) != length)
            return false;
        next = pos + length;
    }
    return next == audio.size();
}

// A listener of the station beside the player: the audio without the in-band titles, and
// where in it each title began.
class Capture : public QObject {
public:
    Capture()
    {
        const qsizetype colon = kWorld.lastIndexOf(u':');
        m_socket.setProxy(QNetworkProxy::NoProxy);
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { take(m_socket.readAll()); });
        m_socket.connectToHost(kWorld.left(colon), kWorld.mid(colon + 1).toUShort());
        m_socket.waitForConnected(3000);
        m_socket.write("GET " + kMount.toUtf8() + " HTTP/1.0\r\nHost: " + kWorld.toUtf8() + "\r\nIcy-MetaData: 1\r\n\r\n");
    }
    QByteArray audio;
    QList<QPair<qsizetype, QString>> titles;
    qsizetype metaint = 0;

private:
    void take(const QByteArray& bytes)
    {
        m_raw += bytes;
        if (metaint == 0) {
            const qsizetype end = m_raw.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            for (const QByteArray& line : m_raw.left(end).split('\n'))
                if (line.toLower().startsWith("icy-metaint:"))
                    metaint = line.mid(12).trimmed().toLongLong();
            m_raw.remove(0, end + 4);
            m_left = metaint;
        }
        while (!m_raw.isEmpty() && metaint > 0) {
            if (m_left > 0) {
                const qsizetype n = qMin(m_left, m_raw.size());
                audio += m_raw.left(n);
                m_raw.remove(0, n);
                m_left -= n;
                continue;
            }
            const qsizetype length = static_cast<unsigned char>(m_raw[0]) * 16;
            if (m_raw.size() < 1 + length)
                return;
            const QByteArray meta = m_raw.mid(1, length);
            m_raw.remove(0, 1 + length);
            m_left = metaint;
            const qsizetype at = meta.indexOf("StreamTitle='");
            if (at >= 0)
                titles.append({audio.size(), QString::fromUtf8(meta.mid(at + 13, meta.indexOf("';", at) - at - 13))});
        }
    }
    QTcpSocket m_socket;
    QByteArray m_raw;
    qsizetype m_left = 0;
};

class RecordEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The user's music folder, as the desktop names it.
        QDir(musicFolder()).removeRecursively();
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QDir().mkpath(config);
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        dirs.open(QIODevice::WriteOnly);
        dirs.write("XDG_MUSIC_DIR=\"" + QFile::encodeName(musicFolder()) + "\"\n");
        dirs.close();
        if (!player)
            player = new PlayerDriver;
    }
    static void TearDownTestSuite()
    {
        delete player;
        player = nullptr;
    }
    frmMAIN& w() { return player->window(); }
    RecordMenu& menu() { return *w().recordMenu; }
    void playMapleClassics()
    {
        ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 45000));
        if (player->media().playState() == 3 && w().lblInfo[1]->text() == QStringLiteral(" Channel: Maple Classics"))
            return;
        ASSERT_TRUE(player->clickLink(QStringLiteral("Canada - Maple Classics")));
        ASSERT_TRUE(waitUntil([&] { return player->media().playState() == 3; }, 15000)) << player->media().status().toStdString();
    }
    static PlayerDriver* player;
};
PlayerDriver* RecordEndToEnd::player = nullptr;

// An Ogg station is not one the player reads whole: the row is greyed and says why.
TEST_F(RecordEndToEnd, TheRowIsGreyedForAStreamItCannotRecord)
{
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 45000));
    QAction* record = menu().recordRow();
    const QList<QAction*> rows = w().mTools->actions();
    // After the specified rows, behind a separator, and followed by the partial songs' choice.
    const qsizetype at = rows.indexOf(record);
    ASSERT_GE(at, 4);
    ASSERT_LT(at + 1, rows.size());
    EXPECT_TRUE(rows[at - 1]->isSeparator());
    EXPECT_EQ(record->text(), QStringLiteral("Record"));
    EXPECT_EQ(rows[at + 1]->menu(), menu().partialMenu());
    ASSERT_TRUE(player->clickLink(QStringLiteral("Czech - Bohemia Beat")));
    ASSERT_TRUE(waitUntil([&] { return player->media().playState() == 3; }, 15000));
    QTest::qWait(600);
    EXPECT_FALSE(record->isEnabled());
    EXPECT_EQ(record->toolTip(), QStringLiteral("Recording needs a live MP3 or AAC stream"));
    record->trigger();
    EXPECT_FALSE(record->isChecked());
    EXPECT_FALSE(player->media().recording());
}

// Recording while the station's title changes twice: three songs, the middle one whole and
// exactly what the station sent between the two changes.
TEST_F(RecordEndToEnd, ASongBetweenTwoTitleChangesIsRecordedWholeAsTheStationSentIt)
{
    ASSERT_TRUE(setTitle(QStringLiteral("Velmoria Test FM - Morning Tone")));
    playMapleClassics();
    // A new listener is first sent the station's recent bytes with the title they came with
    // (none here); the recording is to begin inside the first song.
    ASSERT_TRUE(waitUntil([&] { return player->media().getItemInfo(QStringLiteral("title")) == QStringLiteral("Velmoria Test FM - Morning Tone"); }, 15000))
        << player->media().getItemInfo(QStringLiteral("title")).toStdString();
    menu().partialRow(1)->trigger();   // Mark
    Capture capture;
    ASSERT_TRUE(waitUntil([&] { return capture.audio.size() > 65536; }, 10000));
    QAction* record = menu().recordRow();
    ASSERT_TRUE(record->isEnabled());
    record->trigger();
    EXPECT_TRUE(record->isChecked());
    QTest::qWait(2500);
    // No second line to the station: the player and the test's own listener.
    EXPECT_EQ(PlayerDriver::listeners(kWorld, kMount), 2);
    ASSERT_TRUE(setTitle(QStringLiteral("Second Artist - Middle Song")));
    QTest::qWait(5000);
    ASSERT_TRUE(setTitle(QStringLiteral("Third Artist - Last Song")));
    QTest::qWait(3000);
    record->trigger();
    EXPECT_FALSE(record->isChecked());
    const QString names[3] = {QStringLiteral("Velmoria Test FM - Morning Tone.mp3"), QStringLiteral("Second Artist - Middle Song.mp3"),
                              QStringLiteral("Third Artist - Last Song.mp3")};
    // The last song is tagged on the recorder's own thread.
    EXPECT_TRUE(waitUntil([&] { return contents(channelFolder() + QLatin1Char('/') + names[2]).startsWith("ID3"); }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(QDir(channelFolder()).entryList(QDir::Files), (QStringList{names[1], names[2], names[0]}));

    const QStringList artists = {QStringLiteral("Velmoria Test FM"), QStringLiteral("Second Artist"), QStringLiteral("Third Artist")};
    const QStringList titles = {QStringLiteral("Morning Tone"), QStringLiteral("Middle Song"), QStringLiteral("Last Song")};
    QByteArray together;
    QByteArray audio[3];
    for (int i = 0; i < 3; ++i) {
        const QString path = channelFolder() + QLatin1Char('/') + names[i];
        const Probe p = probe(path);
        audio[i] = withoutId3v2(contents(path));
        EXPECT_EQ(p.status, 0) << names[i].toStdString();
        EXPECT_EQ(p.errors.toStdString(), "") << names[i].toStdString();
        EXPECT_TRUE(wholeFrames(p, audio[i])) << names[i].toStdString();
        EXPECT_EQ(p.tags.value(QStringLiteral("title")), titles[i]);
        EXPECT_EQ(p.tags.value(QStringLiteral("artist")), artists[i]);
        EXPECT_EQ(p.tags.value(QStringLiteral("album")), QStringLiteral("Maple Classics"));
        EXPECT_EQ(p.tags.value(QStringLiteral("date")), QDate::currentDate().toString(Qt::ISODate));
        EXPECT_EQ(p.tags.value(QStringLiteral("comment")), i == 1 ? QString() : QStringLiteral("partial")) << names[i].toStdString();
        EXPECT_GT(audio[i].size(), 16000) << names[i].toStdString();
        together += audio[i];
    }
    // The three are the station's bytes one after the other, nothing lost or added between.
    const qsizetype at = capture.audio.indexOf(together);
    ASSERT_GE(at, 0) << "the songs are not what the station sent";
    // The middle one begins and ends where the station changed its title; a listener sees
    // the change at its next title block, so another listener's place differs by less than
    // one block's worth and a frame.
    const auto changeAt = [&](const QString& t) {
        for (const auto& [pos, title] : capture.titles)
            if (title == t)
                return pos;
        return qsizetype(-1);
    };
    const qsizetype middleStart = at + audio[0].size();
    const qsizetype middleEnd = middleStart + audio[1].size();
    ASSERT_GT(capture.metaint, 0);
    const qsizetype second = changeAt(QStringLiteral("Second Artist - Middle Song"));
    const qsizetype third = changeAt(QStringLiteral("Third Artist - Last Song"));
    ASSERT_GE(second, 0);
    ASSERT_GE(third, 0);
    EXPECT_LE(std::abs(middleStart - second), capture.metaint + 1500) << middleStart << " " << second;
    EXPECT_LE(std::abs(middleEnd - third), capture.metaint + 1500) << middleEnd << " " << third;
    EXPECT_EQ(player->media().playState(), 3);
}

// A file that may not grow past a limit, as on a full disk: the recording stops with the
// reason on the status line, the finished song stays whole, the one being written ends on
// a whole frame, and the station plays on.
TEST_F(RecordEndToEnd, AFullDiskStopsTheRecordingButNotTheSound)
{
    ASSERT_TRUE(setTitle(QStringLiteral("Fault Artist - Before")));
    playMapleClassics();
    QDir(channelFolder()).removeRecursively();
    menu().partialRow(0)->trigger();   // Keep
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 150000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QAction* record = menu().recordRow();
    record->trigger();
    EXPECT_TRUE(record->isChecked());
    QTest::qWait(1000);
    const bool titled = setTitle(QStringLiteral("Fault Artist - Too Long"));
    QString message;
    const bool stopped = waitUntil([&] {
        if (w().lblStatus->text().startsWith(QLatin1String("Recording stopped")))
            message = w().lblStatus->text();
        return !record->isChecked() && !message.isEmpty();
    }, 30000);
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(titled);
    ASSERT_TRUE(stopped) << w().lblStatus->text().toStdString();
    EXPECT_EQ(message.toStdString(), "Recording stopped: File too large");
    EXPECT_FALSE(player->media().recording());

    // The sound goes on.
    const double position = player->media().currentPosition();
    QTest::qWait(2000);
    EXPECT_EQ(player->media().playState(), 3);
    EXPECT_GT(player->media().currentPosition(), position + 1.0);
    EXPECT_EQ(PlayerDriver::listeners(kWorld, kMount), 1);

    for (const char* name : {"Fault Artist - Before.mp3", "Fault Artist - Too Long.mp3"}) {
        const QString path = channelFolder() + QLatin1Char('/') + QString::fromLatin1(name);
        ASSERT_TRUE(QFile::exists(path)) << name;
        const Probe p = probe(path);
        const QByteArray audio = withoutId3v2(contents(path));
        EXPECT_EQ(p.status, 0) << name;
        EXPECT_EQ(p.errors.toStdString(), "") << name;
        EXPECT_GT(audio.size(), 4000) << name;
        EXPECT_LE(contents(path).size(), 150000) << name;
        EXPECT_TRUE(wholeFrames(p, audio)) << name;
    }
    EXPECT_EQ(probe(channelFolder() + QStringLiteral("/Fault Artist - Before.mp3")).tags.value(QStringLiteral("title")),
              QStringLiteral("Before"));
}

} // namespace
