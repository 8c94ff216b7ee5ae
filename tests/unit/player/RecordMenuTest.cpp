// SPDX-License-Identifier: GPL-3.0-or-later
// The Tools menu's recording rows over the platform doubles: greyed with its reason when
// the stream cannot be recorded, the folder, channel and partial-song choice handed to
// the control, the choice kept in the hive, a recording that ends by itself.
#include "player/shell/RecordMenu.h"
#include "tests/unit/player/PlayerFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// A control that can record when told so, and notes what it was asked.
class RecordingPlayer : public FakeMediaPlayer {
public:
    bool can = false;
    bool on = false;
    QString fault;
    QStringList asked;
    bool canRecord() const override { return can; }
    bool startRecording(const QString& folder, const QString& station, int partial) override
    {
        asked << QStringLiteral("%1|%2|%3").arg(folder, station).arg(partial);
        on = can;
        return on;
    }
    void stopRecording() override { on = false; }
    bool recording() const override { return on; }
    QString recordingFault() const override { return fault; }
};

class RecordMenuTest : public ::testing::Test {
protected:
    RecordMenuTest()
    {
        c.mTools = new QMenu(QStringLiteral("&Tools"), &host);
        c.mTools->addAction(QStringLiteral("Capture frame"));
        c.lblStatus = new QLabel(&host);
        c.lblInfo[1] = new QLabel(QStringLiteral(" Channel: Maple Classics"), &host);
        c.wmpKLX = &player;
        paths.special.insert(13, QStringLiteral("/home/user/Music/"));
        menu = std::make_unique<RecordMenu>(c, registry, paths);
    }
    QWidget host;
    MainControls c;
    RecordingPlayer player;
    FakeRegistry registry;
    FakeSystemPaths paths;
    std::unique_ptr<RecordMenu> menu;
};

TEST_F(RecordMenuTest, AppendsRecordAndPartialSongsAfterASeparator)
{
    const QList<QAction*> rows = c.mTools->actions();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1]->isSeparator());
    EXPECT_EQ(rows[2]->text(), QStringLiteral("Record"));
    EXPECT_TRUE(rows[2]->isCheckable());
    EXPECT_EQ(rows[3]->menu(), menu->partialMenu());
    QStringList choices;
    for (QAction* a : menu->partialMenu()->actions())
        choices << a->text();
    EXPECT_EQ(choices, (QStringList{"Keep", "Mark", "Drop"}));
}

TEST_F(RecordMenuTest, IsGreyedWithItsReasonWhileTheStreamCannotBeRecorded)
{
    EXPECT_FALSE(menu->recordRow()->isEnabled());
    EXPECT_EQ(menu->recordRow()->toolTip(), QStringLiteral("Recording needs a live MP3 or AAC stream"));
    EXPECT_EQ(menu->recordRow()->statusTip(), QStringLiteral("Recording needs a live MP3 or AAC stream"));
    EXPECT_FALSE(menu->setRecording(true));
    EXPECT_TRUE(player.asked.isEmpty());
    player.can = true;
    emit c.mTools->aboutToShow();
    EXPECT_TRUE(menu->recordRow()->isEnabled());
    EXPECT_NE(menu->recordRow()->toolTip(), QStringLiteral("Recording needs a live MP3 or AAC stream"));
}

struct ChoiceCase {
    int row;
    int handed;
};

TEST_F(RecordMenuTest, HandsTheMusicFolderTheChannelAndTheChoiceKeptInTheHive)
{
    player.can = true;
    emit c.mTools->aboutToShow();   // the menu opens
    for (const ChoiceCase& k : {ChoiceCase{2, 2}, ChoiceCase{1, 1}, ChoiceCase{0, 0}}) {
        menu->partialRow(k.row)->trigger();
        const auto kept = registry.readValue(RegRoot::CurrentUser, QStringLiteral("Software\\Velmoria\\Recording"),
                                             QStringLiteral("PartialSongs"));
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->dword, static_cast<std::uint32_t>(k.handed));
        player.asked.clear();
        menu->recordRow()->trigger();
        EXPECT_TRUE(menu->recordRow()->isChecked());
        EXPECT_EQ(player.asked, QStringList{QStringLiteral("/home/user/Music|Maple Classics|%1").arg(k.handed)});
        menu->recordRow()->trigger();
        EXPECT_FALSE(menu->recordRow()->isChecked());
        EXPECT_FALSE(player.on);
    }
    // A new menu (the next run) shows the kept choice.
    registry.writeValue(RegRoot::CurrentUser, QStringLiteral("Software\\Velmoria\\Recording"), QStringLiteral("PartialSongs"),
                        RegValue::dw(1));
    RecordMenu again(c, registry, paths);
    emit again.partialMenu()->aboutToShow();
    EXPECT_TRUE(again.partialRow(1)->isChecked());
}

TEST_F(RecordMenuTest, ARecordingThatEndsByItselfSaysWhyOnTheStatusLine)
{
    player.can = true;
    QSignalSpy changed(menu.get(), &RecordMenu::recordingChanged);
    ASSERT_TRUE(menu->setRecording(true));
    player.on = false;
    player.fault = QStringLiteral("Recording stopped: No space left on device");
    QTest::qWait(400);
    EXPECT_FALSE(menu->recordRow()->isChecked());
    EXPECT_EQ(c.lblStatus->text(), QStringLiteral("Recording stopped: No space left on device"));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_FALSE(changed.last().first().toBool());
}

} // namespace
