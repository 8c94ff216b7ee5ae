// SPDX-License-Identifier: GPL-3.0-or-later
// The control's own reading of ASX 3.0 playlists.
#include "platform/linux/mediaplayer/AsxPlaylist.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AsxPlaylistTest : public ::testing::Test {
protected:
    QString write(const QByteArray& text, const QString& name = QStringLiteral("list.asx"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(AsxPlaylistTest, ReadsThePlayersOwnPlaylist)
{
    const QString path = write(
        "<asx version = \"3.0\">\r\n\r\n"
        "<title>Welcome to Quorvane Inc. (Velmoria) Stream Redirector Server</title>\r\n\r\n"
        "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
        " <title>Visit http://127.0.0.1:18311/ for more informations...</title>\r\n"
        " <ref href=\"http://127.0.0.1:18311/streams/connect.gif\"/>\r\n"
        " <duration value=\"00:00:03.00\"/>\r\n"
        " <param name=\"ShowWhileBuffering\" value=\"true\"/>\r\n"
        "</entry>\r\n\r\n"
        "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
        " <ref href=\"http://radio.example/live?a=1&amp;b=&quot;2&quot;\"/>\r\n"
        "</entry>\r\n\r\n"
        "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
        " <title>The stream has stopped or its not available at the moment</title>\r\n"
        " <ref href=\"http://127.0.0.1:18311/streams/test.jpg\"/>\r\n"
        " <duration value=\"10:00:03.00\"/>\r\n"
        " <param name=\"ShowWhileBuffering\" value=\"true\"/>\r\n"
        "</entry>\r\n\r\n"
        "</asx>",
        "custom.asx");
    ASSERT_TRUE(AsxPlaylist::looksLikeAsx(path));
    const auto entries = AsxPlaylist::read(path);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ((*entries)[0].title, "Visit http://127.0.0.1:18311/ for more informations...");
    EXPECT_EQ((*entries)[0].href, "http://127.0.0.1:18311/streams/connect.gif");
    EXPECT_DOUBLE_EQ((*entries)[0].durationSeconds, 3.0);
    EXPECT_TRUE((*entries)[0].showWhileBuffering);
    EXPECT_EQ((*entries)[1].title, "");
    EXPECT_EQ((*entries)[1].href, "http://radio.example/live?a=1&b=\"2\"");
    EXPECT_DOUBLE_EQ((*entries)[1].durationSeconds, -1);
    EXPECT_FALSE((*entries)[1].showWhileBuffering);
    EXPECT_DOUBLE_EQ((*entries)[2].durationSeconds, 36003.0);
}

TEST_F(AsxPlaylistTest, ElementNamesAreReadWithoutRegardToCase)
{
    const auto entries = AsxPlaylist::read(write(
        "<ASX VERSION=\"3.0\"><Entry><Title>Loud</Title><REF HREF=\"mms://a/b\"/>"
        "<Ref href=\"http://fallback/\"/></Entry></ASX>"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ((*entries)[0].title, "Loud");
    EXPECT_EQ((*entries)[0].href, "mms://a/b");   // the first reference wins
}

TEST_F(AsxPlaylistTest, KeepsOnlyPlayableEntries)
{
    const auto entries = AsxPlaylist::read(write(
        "<asx version=\"3.0\">"
        "<entry><title>no reference</title></entry>"
        "<entry><ref href=\"av://lavfi:sine\"/></entry>"
        "<entry><ref href=\"\"/></entry>"
        "<entry><ref href=\"song.mp3\"/></entry>"
        "<ref href=\"http://outside-an-entry/\"/>"
        "<entry><ref href=\"https://ok.example/s\"/></entry>"
        "</asx>"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ((*entries)[0].href, dir.filePath("song.mp3"));   // relative to the playlist
    EXPECT_EQ((*entries)[1].href, "https://ok.example/s");
}

TEST_F(AsxPlaylistTest, UnreadableFilesGiveNothing)
{
    const QList<QByteArray> bad = {
        "<asx version=\"3.0\"><entry><ref href=\"http://a/?x=1&y=2\"/></entry></asx>",   // bare &
        "<asx version=\"3.0\"><entry><ref href=\"http://a/\"/></entry>",                // cut short
        "<playlist><entry><ref href=\"http://a/\"/></entry></playlist>",                  // not ASX
        "",
    };
    for (const QByteArray& text : bad)
        EXPECT_FALSE(AsxPlaylist::read(write(text))) << text.constData();
    EXPECT_FALSE(AsxPlaylist::read(dir.filePath("missing.asx")));
}

TEST_F(AsxPlaylistTest, RecognisesPlaylistsBySuffixOrContent)
{
    EXPECT_TRUE(AsxPlaylist::looksLikeAsx(write("<asx version=\"3.0\"></asx>", "a.ASX")));
    EXPECT_TRUE(AsxPlaylist::looksLikeAsx(write("  <ASX version=\"3.0\"></ASX>", "list.txt")));
    EXPECT_FALSE(AsxPlaylist::looksLikeAsx(write("ID3 not a playlist", "song.mp3")));
    EXPECT_FALSE(AsxPlaylist::looksLikeAsx(dir.filePath("missing.asx")));
    EXPECT_FALSE(AsxPlaylist::looksLikeAsx(dir.path()));
}

TEST(AsxDurationTest, ReadsClockTexts)
{
    const QList<QPair<QString, double>> cases = {
        {"00:00:03.00", 3}, {"10:00:03.00", 36003}, {"01:30", 90}, {"7.5", 7.5},
        {"", -1}, {"a:b", -1}, {"1:2:3:4", -1}, {"-1", -1},
        // No length that is not a number of seconds.
        {"nan", -1}, {"inf", -1}, {"1:inf", -1}, {"1e308:1e308:1e308", -1},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(AsxPlaylist::parseDuration(text), seconds) << text.toStdString();
}

} // namespace
