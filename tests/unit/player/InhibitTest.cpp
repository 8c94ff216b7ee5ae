// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps the session awake: the lock taken when a stream plays, kept while a playing
// stream buffers or reconnects, let go on stop, end and pause; its reason bounded and clean.
#include "player/inhibit/IInhibitor.h"
#include "player/inhibit/PlaybackInhibitor.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class RecordingInhibitor : public IInhibitor {
public:
    QStringList calls;
    void hold(const QString& reason) override { calls << QStringLiteral("hold ") + reason; }
    void release() override { calls << QStringLiteral("release"); }
};

TEST(PlaybackInhibitor, TakesTheLockWhilePlayingAndLetsGoOnStopEndAndPause)
{
    struct Case {
        int state;
        const char* call;   // nullptr: nothing
    };
    const Case cases[] = {
        {3, "hold Playing Maple Classics"},
        {6, nullptr}, {7, nullptr}, {9, nullptr}, {11, nullptr},   // on its way: the lock stays as it is
        {1, "release"}, {8, "release"}, {2, "release"}, {10, "release"}, {0, "release"},
    };
    for (const Case& c : cases) {
        RecordingInhibitor lock;
        PlaybackInhibitor awake(lock, [] { return QStringLiteral("Maple Classics"); });
        awake.playStateChanged(c.state);
        EXPECT_EQ(lock.calls, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList()) << c.state;
    }
}

TEST(PlaybackInhibitor, ReasonIsBoundedAndFreeOfControlCharacters)
{
    struct Case {
        QString channel;
        QString reason;
    };
    const QString longName = QString(100, QLatin1Char('x'));
    const Case cases[] = {
        {QStringLiteral("Maple Classics"), QStringLiteral("Playing Maple Classics")},
        {QStringLiteral("Evil\nName\r\x1b[31m\tRed\x7f"), QStringLiteral("Playing Evil Name [31m Red")},
        {QString::fromUtf8("Right\u202Eto left\u200B"), QStringLiteral("Playing Right to left")},
        {QString::fromUtf8("Line\u2028Para\u2029End\u0085"), QStringLiteral("Playing Line Para End")},
        {QString(), QStringLiteral("Playing")},
        {QStringLiteral("\x01\x02 \x03"), QStringLiteral("Playing")},
        {longName, QStringLiteral("Playing ") + QString(PlaybackInhibitor::kMaxChannel, QLatin1Char('x')) + QChar(0x2026)},
        // A character outside the basic plane is never cut in half.
        {QString(PlaybackInhibitor::kMaxChannel - 1, QLatin1Char('y')) + QString::fromUtf8("\U0001F3B5\U0001F3B5"),
         QStringLiteral("Playing ") + QString(PlaybackInhibitor::kMaxChannel - 1, QLatin1Char('y')) + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        const QString reason = PlaybackInhibitor::Reason(c.channel);
        EXPECT_EQ(reason, c.reason) << c.channel.toStdString();
        for (const QChar ch : reason) EXPECT_NE(ch.category(), QChar::Other_Control);
    }
    RecordingInhibitor lock;
    PlaybackInhibitor awake(lock, [&] { return longName + QStringLiteral("\n"); });
    awake.playStateChanged(3);
    ASSERT_EQ(lock.calls.size(), 1);
    EXPECT_LE(lock.calls[0].size(), QStringLiteral("hold Playing ").size() + PlaybackInhibitor::kMaxChannel + 1);
}

}  // namespace
