// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/player/PlayerFixture.h"
#include "tests/unit/player/KeyProbe.h"
#include "tests/unit/support/SmallDisk.h"
#include "player/dialogs/RemoveDuplicates.h"
#include "player/dialogs/UrlHistory.h"
#include "player/dialogs/WriteCustomPlaylist.h"
#include "player/dialogs/frmURL.h"
#include "controls/imgButtonX.h"
#include "player/browser/modIE.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>


namespace {

// Keeps what the playlist file held at the moment the player was handed it.
class PlaylistReadingPlayer : public FakeMediaPlayer {
public:
    QStringList* log = nullptr;
    std::optional<QByteArray> playlist;
    bool setURL(const QString& u) override
    {
        QFile f(u);
        if (f.open(QIODevice::ReadOnly)) playlist = f.readAll();
        if (log) log->append(QStringLiteral("setURL"));
        return FakeMediaPlayer::setURL(u);
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QStringList listOf(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
    return out;
}

// The address in the stream entry of a playlist text.
QString streamRef(const QByteArray& playlist)
{
    const QList<QByteArray> lines = playlist.split('\n');
    return lines.size() > 12 ? QString::fromUtf8(lines[12]).trimmed() : QString();
}

class OpenUrlTest : public PlayerFixture {
protected:
    OpenUrlTest()
    {
        paths.exePath = app.path() + QStringLiteral("/velmoria");
        paths.stateFolder = app.path() + QStringLiteral("/state/");
        player.log = &log;
    }

    std::unique_ptr<frmURL> open()
    {
        auto dialog = std::make_unique<frmURL>(platform, PlaylistTarget{[this] { log << QStringLiteral("wmp_Stop"); }, player, timInfo, {}}, nullptr);
#ifndef VELMORIA_TEST_PICTURES
        // Without the program's pictures the buttons get plain faces of their size.
        for (auto [b, size] : {std::pair{dialog->cmdLoad, QSize(177, 35)}, std::pair{dialog->cmdCancel, QSize(89, 35)}}) {
            QPixmap face(size);
            face.fill(Qt::gray);
            b->setPictureUp(face);
            b->setPictureDown(face);
        }
#endif
        dialog->show();
        return dialog;
    }
    void type(frmURL& d, const QString& text) { QTest::keyClicks(d.cboUrl->lineEdit(), text); }
    void enter(frmURL& d) { QTest::keyClick(d.cboUrl->lineEdit(), Qt::Key_Return); }

    QString history() const { return app.path() + QStringLiteral("/Velmoria.his"); }
    QString playlistPath() const { return app.path() + QStringLiteral("/custom.asx"); }

    QTemporaryDir app;
    PlaylistReadingPlayer player;
    QTimer timInfo;
    QStringList log;
};

TEST_F(OpenUrlTest, LoadShowsTheTextsAndAnEmptyAddress)
{
    writeFile(history(), "http://a.example/1\r\nmms://b.example/2\r\n");
    auto d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Open URL"));
    EXPECT_EQ(d->lblCaption->text(), QStringLiteral(
        "Enter the URL of the multimedia stream location on the internet or on your local network that you want to play:"
        "\r\nExample: mms://stream.example.com:8080/"));
    EXPECT_EQ(listOf(*d->cboUrl), (QStringList{"http://a.example/1", "mms://b.example/2"}));
    EXPECT_TRUE(d->cboUrl->currentText().isEmpty());
    // The layout in pixels at the screen's 96 dots per inch.
    EXPECT_EQ(d->size(), QSize(348, 151));
    EXPECT_EQ(d->cboUrl->geometry(), QRect(21, 69, 307, 19));
    EXPECT_EQ(d->cmdLoad->geometry().topLeft(), QPoint(9, 114));
    EXPECT_EQ(d->cmdCancel->geometry().topLeft(), QPoint(252, 114));
#ifdef VELMORIA_TEST_PICTURES
    EXPECT_EQ(d->cmdLoad->face().size(), QSize(177, 35));
    EXPECT_EQ(d->cmdCancel->face().size(), QSize(89, 35));
#endif
}

// What a user does in the dialog, and what the list, the beep, the dialog and the
// saved history show afterwards.
TEST_F(OpenUrlTest, HistoryCases)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;   // the history before opening; nullopt: no file
        QStringList loaded;               // the list right after opening
        const char* typed;                // typed, then Enter; nullptr: Esc only
        bool beeps;
        const char* played;               // the address in the playlist; nullptr: none
        QByteArray saved;                 // the history after closing
    };
    const Case cases[] = {
        {"no file", std::nullopt, {}, nullptr, false, nullptr, ""},
        {"empty line in the middle", QByteArray("http://a/1\r\n\r\nhttp://b/2\r\n"), {"http://a/1"}, nullptr, false, nullptr,
         "http://a/1\r\n"},
        {"comma inside an entry", QByteArray("http://a/x,y\r\n"), {"http://a/x", "y"}, nullptr, false, nullptr,
         "http://a/x\r\ny\r\n"},
        {"quoted entry keeps its comma", QByteArray("\"http://a/x,y\"\r\n"), {"http://a/x,y"}, nullptr, false, nullptr,
         "http://a/x,y\r\n"},
        {"LF line ends", QByteArray("http://a/1\nhttp://b/2"), {"http://a/1", "http://b/2"}, nullptr, false, nullptr,
         "http://a/1\r\nhttp://b/2\r\n"},
        {"duplicate in other letter case", QByteArray("http://A/Radio\r\nHTTP://a/radio\r\n"), {"http://A/Radio"},
         "HTTP://A/RADIO", false, "http://a/radio", "http://A/Radio\r\n"},
        {"capitals kept in the history, lower case played", std::nullopt, {}, "HTTP://Host.Example/Live", false,
         "http://host.example/live", "HTTP://Host.Example/Live\r\n"},
        {"refused address is kept", QByteArray("http://a/1\r\n"), {"http://a/1"}, "radio", true, nullptr,
         "http://a/1\r\nradio\r\n"},
        {"exactly 7 characters pass", std::nullopt, {}, "mms://x", false, "mms://x", "mms://x\r\n"},
        {"6 characters beep", std::nullopt, {}, "mms://", true, nullptr, "mms://\r\n"},
        {"http:// in the middle passes", std::nullopt, {}, "see http://h/s", false, "see http://h/s", "see http://h/s\r\n"},
        {"no scheme beeps", std::nullopt, {}, "https://secure/s", true, nullptr, "https://secure/s\r\n"},
        {".asx anywhere beeps", std::nullopt, {}, "http://h/List.ASX?x", true, nullptr, "http://h/List.ASX?x\r\n"},
        {"empty text leaves no empty line", QByteArray("http://a/1\r\n"), {"http://a/1"}, "", true, nullptr,
         "http://a/1\r\n"},
        {"an entry that would end the reading is not saved", QByteArray("http://a/1\r\n"), {"http://a/1"}, ",http://b/",
         false, ",http://b/", "http://a/1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(history());
        if (c.file) writeFile(history(), *c.file);
        box.beeps = 0;
        player.playlist.reset();
        auto d = open();
        EXPECT_EQ(listOf(*d->cboUrl), c.loaded);
        if (c.typed) {
            type(*d, QString::fromUtf8(c.typed));
            enter(*d);
        }
        EXPECT_EQ(box.beeps, c.beeps ? 1 : 0);
        EXPECT_EQ(d->isVisible(), !c.played);
        if (c.played) {
            ASSERT_TRUE(player.playlist.has_value());
            EXPECT_EQ(streamRef(*player.playlist), QStringLiteral("<ref href=\"") + QString::fromUtf8(c.played).toHtmlEscaped() + QStringLiteral("\"/>"));
        } else {
            EXPECT_FALSE(player.playlist.has_value());
        }
        if (d->isVisible()) QTest::keyClick(d->cboUrl->lineEdit(), Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(readAll(history()), c.saved);
    }
}

TEST_F(OpenUrlTest, EnterKeepsTheTypedTextWhollySelected)
{
    writeFile(history(), "http://a/1\r\n");
    auto d = open();
    type(*d, QStringLiteral("Http://A.asx"));   // refused: the dialog stays
    enter(*d);
    EXPECT_EQ(box.beeps, 1);
    EXPECT_EQ(listOf(*d->cboUrl), (QStringList{"http://a/1", "Http://A.asx"}));
    EXPECT_EQ(d->cboUrl->currentText(), QStringLiteral("Http://A.asx"));
    EXPECT_EQ(d->cboUrl->lineEdit()->selectedText(), QStringLiteral("Http://A.asx"));
    // The same text in other letters is not added again; what was typed stays.
    d->cboUrl->setEditText(QStringLiteral("HTTP://A.ASX"));
    enter(*d);
    EXPECT_EQ(listOf(*d->cboUrl), (QStringList{"http://a/1", "Http://A.asx"}));
    EXPECT_EQ(d->cboUrl->currentText(), QStringLiteral("HTTP://A.ASX"));
    EXPECT_EQ(d->cboUrl->lineEdit()->selectedText(), QStringLiteral("HTTP://A.ASX"));
}

TEST_F(OpenUrlTest, OpenClickPlaysWithoutAddingToTheHistory)
{
    auto d = open();
    d->cboUrl->setEditText(QStringLiteral("http://h/Radio"));
    QTest::mouseClick(d->cmdLoad, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(log, (QStringList{"wmp_Stop", "setURL"}));
    EXPECT_EQ(player.url, playlistPath());
    EXPECT_EQ(readAll(history()), QByteArray(""));
}

// Every way of closing saves the history; Alt+F4 does not close.
TEST_F(OpenUrlTest, ClosingWaysSaveTheHistory)
{
    const std::function<void(frmURL&)> ways[] = {
        [](frmURL& d) { QTest::keyClick(d.cboUrl->lineEdit(), Qt::Key_Escape); },
        [](frmURL& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](frmURL& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton, {}, QPoint(10, 10)); },
        [](frmURL& d) { d.close(); },   // the close box
    };
    for (const auto& way : ways) {
        QFile::remove(history());
        auto d = open();
        d->cboUrl->addItem(QStringLiteral("mms://kept/1"));
        KeyProbe probe(d->cboUrl->lineEdit(), d.get());
        QTest::keyClick(d->cboUrl->lineEdit(), Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(probe.saw(Qt::AltModifier | Qt::Key_F4));
        EXPECT_TRUE(keyTakenBy(d.get(), Qt::AltModifier | Qt::Key_F4));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(readAll(history()), QByteArray("<none>"));
        way(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(readAll(history()), QByteArray("mms://kept/1\r\n"));
    }
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(OpenUrlTest, HistoryLivesInTheStateFolderWhenTheProgramFolderIsReadOnly)
{
    // A program folder that does not exist cannot be written to, even by root.
    paths.exePath = app.path() + QStringLiteral("/missing/velmoria");
    QDir().mkpath(app.path() + QStringLiteral("/state"));
    writeFile(app.path() + QStringLiteral("/state/Velmoria.his"), "http://s/1\r\n");
    auto d = open();
    EXPECT_EQ(listOf(*d->cboUrl), QStringList{"http://s/1"});
    d->cboUrl->setEditText(QStringLiteral("http://s/2"));
    enter(*d);
    EXPECT_EQ(readAll(app.path() + QStringLiteral("/state/Velmoria.his")), QByteArray("http://s/1\r\nhttp://s/2\r\n"));
    EXPECT_EQ(player.url, app.path() + QStringLiteral("/state/custom.asx"));
}

TEST_F(OpenUrlTest, UnwritableHistoryIsIgnored)
{
    paths.exePath = app.path() + QStringLiteral("/missing/velmoria");
    paths.stateFolder = QStringLiteral("/proc/velmoria-state/");
    auto d = open();
    d->cboUrl->setEditText(QStringLiteral("http://h/1"));
    enter(*d);
    EXPECT_FALSE(d->isVisible());
    // The playlist could not be written either: its path still goes to the player.
    EXPECT_EQ(log, (QStringList{"wmp_Stop", "setURL"}));
    EXPECT_FALSE(player.playlist.has_value());
    EXPECT_TRUE(timInfo.isActive());
}

TEST(UrlHistoryWrite, EntriesThatWouldNotReadBackWholeAreLeftOut)
{
    struct Case { const char* entry; bool whole; };
    const Case cases[] = {
        {"http://a/1", true}, {"http://a/x,y", true}, {"  padded", true}, {"mid\"quote", true},
        {"", false}, {"   ", false}, {",lead", false}, {"a,,b", false}, {"trail,", false},
        {"\"open quote", false}, {"\"\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlHistory::ReadsBackWhole(QString::fromUtf8(c.entry)), c.whole) << c.entry;
}

TEST(UrlHistoryWrite, ReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Velmoria.his");
    writeFile(path, "old\r\nolder\r\n");
    EXPECT_TRUE(UrlHistory::Write(path, {QStringLiteral("new")}));
    EXPECT_EQ(readAll(path), QByteArray("new\r\n"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Velmoria.his"});
    EXPECT_FALSE(UrlHistory::Write(dir.path() + QStringLiteral("/no/such/Velmoria.his"), {QStringLiteral("x")}));
}

TEST(UrlHistoryWrite, AFullDiskKeepsTheOldHistory)
{
    SmallDisk disk("64k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting needs root";
    const QString path = disk.path() + QStringLiteral("/Velmoria.his");
    writeFile(path, "old\r\nolder\r\n");
    ASSERT_TRUE(disk.fill());
    QStringList many;
    for (int i = 0; i < 2000; ++i) many << QStringLiteral("http://stream%1.example/live").arg(i);
    EXPECT_FALSE(UrlHistory::Write(path, many));
    EXPECT_FALSE(UrlHistory::Write(path, {QStringLiteral("short")}));   // one small write too
    EXPECT_EQ(readAll(path), QByteArray("old\r\nolder\r\n"));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), (QStringList{"filler", "Velmoria.his"}));
}

TEST(RemoveDuplicatesList, KeepsTheFirstOfEachIgnoringCase)
{
    EXPECT_EQ(WithoutDuplicates({"b", "A", "a", "B", "c", "", "\xC3\x84", "\xC3\xA4"}),
              (QStringList{"b", "A", "c", "\xC3\x84"}));
    // Letters outside ASCII that fold into it (the Kelvin sign, the long s).
    EXPECT_EQ(WithoutDuplicates({"\xE2\x84\xAA" "elvin", "kELVIN", "cla\xC5\xBF\xC5\xBF", "CLASS", "class"}),
              (QStringList{"\xE2\x84\xAA" "elvin", "cla\xC5\xBF\xC5\xBF"}));
}

TEST(RemoveDuplicatesList, EmptyListLeavesTextAndSelectionAlone)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("typed"));
    combo.lineEdit()->setSelection(1, 2);
    RemoveDuplicates(combo);
    EXPECT_EQ(combo.currentText(), QStringLiteral("typed"));
    EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("yp"));
}

class CustomPlaylistTest : public OpenUrlTest {};

TEST_F(CustomPlaylistTest, TwentyThreeLinesWithTheAddressEscaped)
{
    const QString home = modIE::ListServerAddress() + QStringLiteral("/");
    const QString text = CustomPlaylistText(QStringLiteral("http://h/a?x=\"1\"&y=<2>"));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 23);
    EXPECT_EQ(lines.count(QString()), 5);
    EXPECT_EQ(lines[0], QStringLiteral("<asx version = \"3.0\">"));
    EXPECT_EQ(lines[5], QStringLiteral(" <title>Visit ") + home + QStringLiteral(" for more informations...</title>"));
    EXPECT_EQ(lines[6], QStringLiteral(" <ref href=\"") + home + QStringLiteral("streams/connect.gif\"/>"));
    EXPECT_EQ(lines[12], QStringLiteral(" <ref href=\"http://h/a?x=&quot;1&quot;&amp;y=&lt;2&gt;\"/>"));
    EXPECT_EQ(lines[16], QStringLiteral(" <title>The stream has stopped or its not available at the moment</title>"));
    EXPECT_EQ(lines[17], QStringLiteral(" <ref href=\"") + home + QStringLiteral("streams/test.jpg\"/>"));
    EXPECT_EQ(lines[18], QStringLiteral(" <duration value=\"10:00:03.00\"/>"));
    EXPECT_EQ(lines[22], QStringLiteral("</asx>"));
}

TEST_F(CustomPlaylistTest, AnOldFileIsReplacedAndTheNewOneGoneAfterwards)
{
    writeFile(playlistPath(), "left from an earlier run");
    timInfo.setInterval(2000);
    WriteCustomPlaylist(paths, PlaylistTarget{[this] { log << QStringLiteral("wmp_Stop"); }, player, timInfo, {}},
                        QStringLiteral("mms://h/live"));
    EXPECT_EQ(log, (QStringList{"wmp_Stop", "setURL"}));
    ASSERT_TRUE(player.playlist.has_value());
    // The file as written, line for line as the format table gives it.
    const QString home = modIE::ListServerAddress() + QStringLiteral("/");
    const QString expected = QStringLiteral(
        "<asx version = \"3.0\">\r\n"
        "\r\n"
        "<title>Welcome to Quorvane Inc. (Velmoria) Stream Redirector Server</title>\r\n"
        "\r\n"
        "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
        " <title>Visit %1 for more informations...</title>\r\n"
        " <ref href=\"%1streams/connect.gif\"/>\r\n"
        " <duration value=\"00:00:03.00\"/>\r\n"
        " <param name=\"ShowWhileBuffering\" value=\"true\"/>\r\n"
        "</entry>\r\n"
        "\r\n"
        "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
        " <ref href=\"mms://h/live\"/>\r\n"
        "</entry>\r\n"
        "\r\n"
        "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
        " <title>The stream has stopped or its not available at the moment</title>\r\n"
        " <ref href=\"%1streams/test.jpg\"/>\r\n"
        " <duration value=\"10:00:03.00\"/>\r\n"
        " <param name=\"ShowWhileBuffering\" value=\"true\"/>\r\n"
        "</entry>\r\n"
        "\r\n"
        "</asx>").arg(home);
    EXPECT_EQ(QString::fromUtf8(*player.playlist).toStdString(), expected.toStdString());
    EXPECT_EQ(player.url, playlistPath());
    EXPECT_TRUE(timInfo.isActive());
    EXPECT_FALSE(QFile::exists(playlistPath()));
}

} // namespace
