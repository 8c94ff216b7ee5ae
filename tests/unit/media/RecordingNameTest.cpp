// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/RecordingName.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* name;
    QString title;
    QString ending;
    QString expected;   // empty: checked by the rules only
};

class RecordingNameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordingNameCases, IsOnePlainFileName)
{
    const NameCase& c = GetParam();
    const QString name = RecordingName::safe(c.title, c.ending, QStringLiteral("Station 2026-12-13 22-00-00"));
    if (!c.expected.isEmpty()) {
        EXPECT_EQ(name.toStdString(), c.expected.toStdString());
    }
    const QByteArray utf8 = name.toUtf8();
    EXPECT_LE(utf8.size() + 8, RecordingName::kMaxBytes) << "room for a clash number";
    EXPECT_EQ(QString::fromUtf8(utf8), name) << "cut between characters";
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.startsWith(QLatin1Char('.')));
    EXPECT_TRUE(name.endsWith(c.ending));
    EXPECT_GT(name.size(), c.ending.size());
    for (const QChar ch : name)
        EXPECT_NE(ch.category(), QChar::Other_Control) << name.toStdString();
    EXPECT_FALSE(name.contains(QChar(QChar::LineSeparator)));
}

const QString kTenKb = QString(10 * 1024, QLatin1Char('a'));
const QString kAccents = QString(3000, QChar(0x00E9));                   // 2 bytes each
const QString kEmoji = QString::fromUtf8(QByteArray(4000, 'x')).replace(QLatin1Char('x'), QStringLiteral("\U0001F3B5"));  // 4 bytes

INSTANTIATE_TEST_SUITE_P(
    Titles, RecordingNameCases,
    ::testing::Values(
        NameCase{"plain", QStringLiteral("Artist - Title"), QStringLiteral(".mp3"), QStringLiteral("Artist - Title.mp3")},
        NameCase{"slash", QStringLiteral("AC/DC - Back/In Black"), QStringLiteral(".mp3"), QStringLiteral("AC-DC - Back-In Black.mp3")},
        NameCase{"leading dots", QStringLiteral("..hidden - song"), QStringLiteral(".aac"), QStringLiteral("hidden - song.aac")},
        NameCase{"only dots", QStringLiteral("..."), QStringLiteral(".mp3"), QStringLiteral("Station 2026-12-13 22-00-00.mp3")},
        NameCase{"controls", QStringLiteral("A\x01" "B\nC\tD\x7F" "E"), QStringLiteral(".mp3"), QStringLiteral("A B C D E.mp3")},
        NameCase{"line separator", QStringLiteral("A") + QChar(QChar::LineSeparator) + QStringLiteral("B"), QStringLiteral(".mp3"),
                 QStringLiteral("A B.mp3")},
        NameCase{"only spaces", QStringLiteral("     "), QStringLiteral(".mp3"), QStringLiteral("Station 2026-12-13 22-00-00.mp3")},
        NameCase{"empty", QString(), QStringLiteral(".mp3"), QStringLiteral("Station 2026-12-13 22-00-00.mp3")},
        NameCase{"blanks run together", QStringLiteral("  A   -  B  "), QStringLiteral(".mp3"), QStringLiteral("A - B.mp3")},
        NameCase{"10 kB", kTenKb, QStringLiteral(".mp3"), QString(188, QLatin1Char('a')) + QStringLiteral(".mp3")},
        NameCase{"two-byte characters", kAccents, QStringLiteral(".mp3"), QString()},
        NameCase{"four-byte characters", kEmoji, QStringLiteral(".aac"), QString()},
        NameCase{"half a character", QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), QStringLiteral(".mp3"), QStringLiteral("AB.mp3")},
        NameCase{"folder", QStringLiteral("Maple Classics"), QString(), QStringLiteral("Maple Classics")}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(RecordingName, CutsLongNamesAsCloseToTheLimitAsWholeCharactersAllow)
{
    const QByteArray accents = RecordingName::safe(kAccents, QStringLiteral(".mp3"), QString()).toUtf8();
    EXPECT_GE(accents.size() + 8, RecordingName::kMaxBytes - 1);
    const QByteArray emoji = RecordingName::safe(kEmoji, QStringLiteral(".aac"), QString()).toUtf8();
    EXPECT_GE(emoji.size() + 8, RecordingName::kMaxBytes - 3);
}

TEST(RecordingName, AClashGetsTheNextFreeNumber)
{
    const QSet<QString> taken{QStringLiteral("A - B.mp3"), QStringLiteral("A - B (2).mp3")};
    const auto isTaken = [&](const QString& n) { return taken.contains(n); };
    EXPECT_EQ(RecordingName::unused(QStringLiteral("A - B.mp3"), QStringLiteral(".mp3"), isTaken), QStringLiteral("A - B (3).mp3"));
    EXPECT_EQ(RecordingName::unused(QStringLiteral("C.mp3"), QStringLiteral(".mp3"), isTaken), QStringLiteral("C.mp3"));
    // The longest name with the largest number still fits.
    const QString longest = RecordingName::safe(kTenKb, QStringLiteral(".mp3"), QString());
    const QString numbered = RecordingName::unused(longest, QStringLiteral(".mp3"), [&](const QString& n) { return n == longest; });
    EXPECT_TRUE(numbered.endsWith(QStringLiteral(" (2).mp3")));
    EXPECT_LE(numbered.toUtf8().size(), RecordingName::kMaxBytes);
}

struct SplitCase {
    QString streamTitle;
    QString artist;
    QString title;
};

TEST(RecordingName, ArtistAndTitleComeFromTheStationsTitle)
{
    const SplitCase cases[] = {
        {QStringLiteral("Velmoria Test FM - Morning Tone"), QStringLiteral("Velmoria Test FM"), QStringLiteral("Morning Tone")},
        {QStringLiteral("A - B - C"), QStringLiteral("A"), QStringLiteral("B - C")},
        {QStringLiteral("Just a title"), QString(), QStringLiteral("Just a title")},
        {QStringLiteral(" - Dash first"), QString(), QStringLiteral("- Dash first")},
        {QStringLiteral("Jay-Z - Song"), QStringLiteral("Jay-Z"), QStringLiteral("Song")},
    };
    for (const SplitCase& c : cases) {
        const auto [artist, title] = RecordingName::artistAndTitle(c.streamTitle);
        EXPECT_EQ(artist, c.artist) << c.streamTitle.toStdString();
        EXPECT_EQ(title, c.title) << c.streamTitle.toStdString();
    }
}

} // namespace
