// SPDX-License-Identifier: GPL-3.0-or-later
// The title history: what a station's title becomes on its way in, which titles make an
// entry, the store's search and clearing, a file that cannot be trusted, the CSV
// export's cells, the writer's thread, the notifications and the menu rows.
#include "platform/doubles/FakeNotifications.h"
#include "platform/doubles/FakeRegistry.h"
#include "player/history/TitleHistoryCsv.h"
#include "player/history/TitleHistoryModel.h"
#include "player/history/TitleHistoryWindow.h"
#include "player/history/TitleHistoryRecorder.h"
#include "player/history/TitleHistoryStore.h"
#include "player/history/TitleHistoryWriter.h"
#include "player/history/TitleText.h"
#include "player/notify/TitleNotifier.h"
#include "tests/unit/player/PlayerFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QLineEdit>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

constexpr qint64 kDay = 24 * 3600 * 1000;

// ---- the text of a title ----

struct CleanCase {
    const char* name;
    QString raw;
    QString clean;
};
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }


class TitleTextClean : public ::testing::TestWithParam<CleanCase> {};

TEST_P(TitleTextClean, LeavesPlainBoundedText)
{
    EXPECT_EQ(TitleText::clean(GetParam().raw), GetParam().clean);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleTextClean, ::testing::Values(
    CleanCase{"plain", QStringLiteral("Artist - Song"), QStringLiteral("Artist - Song")},
    CleanCase{"controls", QStringLiteral("A\x01rt\x1b[31mist\x7f"), QStringLiteral("Art[31mist")},
    CleanCase{"breaks", QStringLiteral("Line\r\nTwo\tThree"), QStringLiteral("Line Two Three")},
    CleanCase{"blanks", QStringLiteral("   padded   title  "), QStringLiteral("padded title")},
    CleanCase{"format", QStringLiteral("right\u202Eto left"), QStringLiteral("rightto left")},
    CleanCase{"only controls", QStringLiteral("\x01\x02\n"), QString()},
    CleanCase{"bounded", QString(5000, u'x'), QString(TitleText::kMaxLength, u'x')},
    CleanCase{"half a pair at the bound", QString(TitleText::kMaxLength - 1, u'y') + QString::fromUtf8("\xF0\x9F\x8E\xB5"),
              QString(TitleText::kMaxLength - 1, u'y')}),
    [](const auto& info) { std::string n = info.param.name; for (char& c : n) if (!isalnum(c)) c = '_'; return n; });

// ---- which titles make an entry ----

class ListSink : public ITitleHistorySink {
public:
    void begin(const TitleEntry& e) override { log << QStringLiteral("begin %1 @%2").arg(e.title).arg(e.startedMs / 1000); }
    void finish(qint64 heard) override { log << QStringLiteral("finish %1").arg(heard); }
    QStringList log;
};

struct Step {
    const char* title;     // nullptr: the player went quiet
    const char* address;
    qint64 atSeconds;
};

struct RecorderCase {
    const char* name;
    std::vector<Step> steps;
    QStringList log;
};
void PrintTo(const RecorderCase& c, std::ostream* os) { *os << c.name; }


class TitleRecorder : public ::testing::TestWithParam<RecorderCase> {};

TEST_P(TitleRecorder, KeepsOneEntryPerTitleHeard)
{
    ListSink sink;
    TitleHistoryRecorder recorder(sink);
    for (const Step& s : GetParam().steps) {
        const TitleHistoryRecorder::Where where{QStringLiteral("Test FM"), QStringLiteral("Velmoria"), QString::fromLatin1(s.address)};
        if (s.title) recorder.title(QString::fromUtf8(s.title), where, s.atSeconds * 1000);
        else recorder.silence(s.atSeconds * 1000);
    }
    EXPECT_EQ(sink.log, GetParam().log);
}

const char* const kA = "http://a/1";
const char* const kB = "http://b/2";

INSTANTIATE_TEST_SUITE_P(Cases, TitleRecorder, ::testing::Values(
    RecorderCase{"two titles", {{"One", kA, 0}, {"Two", kA, 70}, {nullptr, kA, 100}},
                 {"begin One @0", "finish 70", "begin Two @70", "finish 30"}},
    RecorderCase{"repeated while it plays", {{"One", kA, 0}, {"One", kA, 30}, {"One ", kA, 60}, {nullptr, kA, 90}},
                 {"begin One @0", "finish 90"}},
    RecorderCase{"again after a stop", {{"One", kA, 0}, {nullptr, kA, 10}, {"One", kA, 20}},
                 {"begin One @0", "finish 10", "begin One @20"}},
    RecorderCase{"same title on another station", {{"News", kA, 0}, {"News", kB, 5}},
                 {"begin News @0", "finish 5", "begin News @5"}},
    RecorderCase{"empty and blank", {{"", kA, 0}, {"  \x01 ", kA, 1}}, {}},
    RecorderCase{"the station's name", {{"Test FM", kA, 0}, {"TEST-FM!", kA, 1}}, {}},
    RecorderCase{"the name between songs ends the song", {{"One", kA, 0}, {"Test FM", kA, 40}, {"One", kA, 50}},
                 {"begin One @0", "finish 40", "begin One @50"}},
    RecorderCase{"a name that only contains the station's", {{"Test FM Morning Show", kA, 0}}, {"begin Test FM Morning Show @0"}},
    RecorderCase{"quiet twice", {{"One", kA, 0}, {nullptr, kA, 3}, {nullptr, kA, 9}}, {"begin One @0", "finish 3"}}),
    [](const auto& info) { std::string n = info.param.name; for (char& c : n) if (!isalnum(c)) c = '_'; return n; });

TEST(TitleRecorderStates, OnlyPlayingStatesKeepATitleHeard)
{
    for (int state : {3, 6, 7, 11}) EXPECT_TRUE(TitleHistoryRecorder::heard(state)) << state;
    for (int state : {0, 1, 2, 8, 9, 10}) EXPECT_FALSE(TitleHistoryRecorder::heard(state)) << state;
}

// ---- the store ----

class TitleStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("h.sqlite"));
    TitleHistoryStore store{QStringLiteral("test-store")};

    qint64 add(const QString& title, qint64 startedMs, const QString& channel = QStringLiteral("Test FM"),
               const QString& country = QStringLiteral("Velmoria"))
    {
        return store.add(TitleEntry{0, title, channel, country, QStringLiteral("http://x/s"), startedMs, 0});
    }
    static QStringList titles(const QList<TitleEntry>& entries)
    {
        QStringList t;
        for (const TitleEntry& e : entries) t << e.title;
        return t;
    }
};

TEST_F(TitleStore, NewestFirstWithEverythingKept)
{
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::Ready);
    add(QStringLiteral("Old"), 1000);
    const qint64 id = add(QStringLiteral("New"), 3000, QStringLiteral("Jazz \"Club\""), QStringLiteral("Canada"));
    add(QStringLiteral("Middle"), 2000);
    ASSERT_TRUE(store.setHeard(id, 95));
    const QList<TitleEntry> all = store.newest(-1);
    EXPECT_EQ(titles(all), (QStringList{"New", "Middle", "Old"}));
    EXPECT_EQ(all[0].channel, QStringLiteral("Jazz \"Club\""));
    EXPECT_EQ(all[0].country, QStringLiteral("Canada"));
    EXPECT_EQ(all[0].address, QStringLiteral("http://x/s"));
    EXPECT_EQ(all[0].startedMs, 3000);
    EXPECT_EQ(all[0].heardSeconds, 95);
    EXPECT_EQ(titles(store.newest(2)), (QStringList{"New", "Middle"}));
}

struct SearchCase {
    const char* name;
    QString text;
    QStringList found;   // newest first
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }


class TitleSearch : public TitleStore, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(TitleSearch, FindsWhatWasTyped)
{
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::Ready);
    add(QStringLiteral("Alpha Quartz"), 1000);
    add(QStringLiteral("Beta Juniper"), 2000, QStringLiteral("Lounge"), QStringLiteral("Brazil"));
    add(QStringLiteral("Gamma Lantern \"live\""), 3000);
    add(QStringLiteral("Café Délice"), 4000);
    add(QStringLiteral("O'Brien - Drop; DROP TABLE titles"), 5000);
    EXPECT_EQ(titles(store.search(GetParam().text, -1)), GetParam().found);
    EXPECT_EQ(store.count(), 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleSearch, ::testing::Values(
    SearchCase{"word", QStringLiteral("juniper"), {"Beta Juniper"}},
    SearchCase{"prefix as typed", QStringLiteral("Jun"), {"Beta Juniper"}},
    SearchCase{"every word needed", QStringLiteral("alpha lantern"), {}},
    SearchCase{"two words", QStringLiteral("gam live"), {"Gamma Lantern \"live\""}},
    SearchCase{"channel", QStringLiteral("lounge"), {"Beta Juniper"}},
    SearchCase{"country", QStringLiteral("velmoria"), {"O'Brien - Drop; DROP TABLE titles", "Café Délice", "Gamma Lantern \"live\"", "Alpha Quartz"}},
    SearchCase{"accents ignored", QStringLiteral("cafe delice"), {"Café Délice"}},
    SearchCase{"quotes in the query", QStringLiteral("\"live"), {"Gamma Lantern \"live\""}},
    SearchCase{"query syntax is text", QStringLiteral("drop OR NOT *"), {}},
    SearchCase{"sql is text", QStringLiteral("'; DROP TABLE titles; --"), {"O'Brien - Drop; DROP TABLE titles"}},
    SearchCase{"punctuation only", QStringLiteral("- ; *"), {}},
    SearchCase{"nothing", QStringLiteral("zebra"), {}}),
    [](const auto& info) { std::string n = info.param.name; for (char& c : n) if (!isalnum(c)) c = '_'; return n; });

TEST_F(TitleStore, ClearsOlderThanSoManyDaysAndEverything)
{
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::Ready);
    const qint64 now = 100 * kDay;
    add(QStringLiteral("Forty days"), now - 40 * kDay);
    add(QStringLiteral("Just over seven"), now - 7 * kDay - 1);
    add(QStringLiteral("Just under seven"), now - 7 * kDay + 1);
    add(QStringLiteral("Today"), now - 1);
    ASSERT_TRUE(store.clearOlderThan(7, now));
    EXPECT_EQ(titles(store.newest(-1)), (QStringList{"Today", "Just under seven"}));
    EXPECT_EQ(titles(store.search(QStringLiteral("forty"), -1)), QStringList{});
    ASSERT_TRUE(store.clearOlderThan(0, now));
    EXPECT_EQ(titles(store.newest(-1)), QStringList{});
    add(QStringLiteral("Again"), now);
    add(QStringLiteral("And again"), now + 1);
    ASSERT_TRUE(store.clearAll());
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(titles(store.search(QStringLiteral("again"), -1)), QStringList{});
    // The search index works after a clear too.
    add(QStringLiteral("After the clear"), now);
    EXPECT_EQ(titles(store.search(QStringLiteral("clear"), -1)), QStringList{"After the clear"});
}

TEST_F(TitleStore, KeepsItsTitlesAcrossOpenings)
{
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::Ready);
    add(QStringLiteral("Kept"), 1000);
    TitleHistoryStore again(QStringLiteral("test-store-again"));
    ASSERT_EQ(again.open(path, true), TitleHistoryStore::Opened::Ready);
    EXPECT_EQ(titles(again.newest(-1)), QStringList{"Kept"});
}

struct BadFile {
    const char* name;
    QByteArray content;
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }


class UntrustedFile : public TitleStore, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UntrustedFile, IsSetAsideAndANewOneStarted)
{
    QByteArray content = GetParam().content;
    if (content == "damaged") {
        // A real history whose pages were overwritten in the middle.
        {
            TitleHistoryStore first(QStringLiteral("test-store-first"));
            ASSERT_EQ(first.open(path, true), TitleHistoryStore::Opened::Ready);
            for (int i = 0; i < 2000; ++i)
                first.add(TitleEntry{0, QStringLiteral("Title %1").arg(i), QStringLiteral("C"), QString(), QString(), i, 0});
            QSqlQuery(QSqlDatabase::database(QStringLiteral("test-store-first"))).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        content = f.readAll();
        for (qsizetype i = 4096 * 2; i < qMin<qsizetype>(content.size(), 4096 * 12); ++i) content[i] = char(0xA5);
        f.seek(0);
        f.write(content);
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::SetAside);
    const QString aside = store.setAsideTo();
    ASSERT_TRUE(aside.startsWith(path + QStringLiteral(".set-aside-"))) << aside.toStdString();
    QFile moved(aside);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), content);
    EXPECT_GT(add(QStringLiteral("Fresh"), 1), 0);
    EXPECT_EQ(titles(store.newest(-1)), QStringList{"Fresh"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UntrustedFile, ::testing::Values(
    BadFile{"not a database", QByteArray("this is no database, only text\n").repeated(200)},
    BadFile{"a damaged header", QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4096, '\xff')},
    BadFile{"damaged pages", QByteArray("damaged")}),
    [](const auto& info) { std::string n = info.param.name; for (char& c : n) if (!isalnum(c)) c = '_'; return n; });

TEST_F(TitleStore, AFileLockedByAnotherIsSetAside)
{
    {
        TitleHistoryStore other(QStringLiteral("test-store-other"));
        ASSERT_EQ(other.open(path, true), TitleHistoryStore::Opened::Ready);
    }
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(path);
    ASSERT_TRUE(holder.open());
    QSqlQuery lock(holder);
    ASSERT_TRUE(lock.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    ASSERT_TRUE(lock.exec(QStringLiteral("INSERT INTO titles(title, started) VALUES ('held', 1)")));
    EXPECT_EQ(store.open(path, true), TitleHistoryStore::Opened::SetAside);
    EXPECT_GT(add(QStringLiteral("Fresh"), 1), 0);
    lock.exec(QStringLiteral("ROLLBACK"));
    lock = QSqlQuery();
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

TEST_F(TitleStore, AFullDiskIsToldApartFromOtherFaults)
{
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::Ready);
    ASSERT_GT(add(QStringLiteral("Before"), 1), 0);
    EXPECT_EQ(store.lastFault(), TitleHistoryStore::Fault::None);
    // The file may grow no further: as a full disk answers.
    QSqlQuery(QSqlDatabase::database(QStringLiteral("test-store"))).exec(QStringLiteral("PRAGMA max_page_count = 1"));
    qint64 id = 1;
    for (int i = 0; i < 200 && id > 0; ++i) id = add(QString(800, QLatin1Char('a' + i % 26)), 2 + i);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(store.lastFault(), TitleHistoryStore::Fault::DiskFull);
    EXPECT_EQ(titles(store.newest(1)).value(0).isEmpty(), false);
}

TEST_F(TitleStore, AFolderThatCannotHoldTheFileFailsQuietly)
{
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(store.open(dir.filePath(QStringLiteral("file/h.sqlite")), true), TitleHistoryStore::Opened::Failed);
    EXPECT_EQ(add(QStringLiteral("Nowhere"), 1), 0);
    EXPECT_TRUE(store.newest(-1).isEmpty());
}

// ---- the window ----

TEST_F(TitleStore, TheWindowListsSearchesAndExports)
{
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::Ready);
    add(QStringLiteral("-Alpha Quartz"), 1000);
    add(QStringLiteral("Beta Juniper"), 2000);
    add(QStringLiteral("Gamma Lantern"), 3000);
    FakeMessageBox box;
    TitleHistoryWindow window(path, nullptr, box);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    TitleHistoryModel& model = window.model();
    const auto column = [&](int c) {
        QStringList t;
        for (int r = 0; r < model.rowCount(); ++r) t << model.data(model.index(r, c)).toString();
        return t;
    };
    EXPECT_EQ(column(TitleHistoryModel::Title), (QStringList{"Gamma Lantern", "Beta Juniper", "-Alpha Quartz"}));
    EXPECT_EQ(column(TitleHistoryModel::Channel), (QStringList{"Test FM", "Test FM", "Test FM"}));
    window.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("quar"));
    window.refresh();
    EXPECT_EQ(column(TitleHistoryModel::Title), QStringList{"-Alpha Quartz"});
    const QString csv = dir.filePath(QStringLiteral("found.csv"));
    ASSERT_TRUE(window.exportTo(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);   // the header, the one found, and the end of the last line
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",\"'-Alpha Quartz\",\"Test FM\",\"Velmoria\",\"http://x/s\",\"0\""))) << lines[1].toStdString();
}

TEST_F(TitleStore, TheWindowCopiesARowAndClearsThroughTheWriter)
{
    {
        TitleHistoryWriter writer(path);
        writer.begin(TitleEntry{0, QStringLiteral("Old one"), QStringLiteral("FM"), QStringLiteral("Peru"), QStringLiteral("http://o"),
                                QDateTime::currentMSecsSinceEpoch() - 40 * kDay, 0});
        writer.finish(125);
        writer.begin(TitleEntry{0, QStringLiteral("New one"), QStringLiteral("FM"), QStringLiteral("Peru"), QStringLiteral("http://n"),
                                QDateTime::currentMSecsSinceEpoch(), 0});
        writer.flush();
        FakeMessageBox box;
        TitleHistoryWindow window(path, &writer, box);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        auto* view = window.findChild<QTableView*>(QStringLiteral("titles"));
        ASSERT_NE(view, nullptr);
        view->selectRow(1);
        window.copyRow();
        const QStringList cells = QApplication::clipboard()->text().split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), TitleHistoryModel::ColumnCount);
        EXPECT_EQ(cells.mid(1), (QStringList{"Old one", "FM", "Peru", "2:05", "http://o"}));
        window.findChild<QSpinBox*>(QStringLiteral("days"))->setValue(30);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("clearOlder")), Qt::LeftButton);
        writer.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.model().rowCount() == 1; }, 3000)) << window.model().rowCount();
        EXPECT_EQ(window.model().data(window.model().index(0, TitleHistoryModel::Title)).toString(), QStringLiteral("New one"));
    }
}

// ---- CSV ----

struct CsvCase {
    const char* name;
    QString text;
    QString cell;
};
void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }


class CsvCell : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvCell, IsQuotedAndNeverAFormula)
{
    EXPECT_EQ(TitleHistoryCsv::cell(GetParam().text), GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvCell, ::testing::Values(
    CsvCase{"plain", QStringLiteral("Song"), QStringLiteral("\"Song\"")},
    CsvCase{"empty", QString(), QStringLiteral("\"\"")},
    CsvCase{"comma", QStringLiteral("A, B"), QStringLiteral("\"A, B\"")},
    CsvCase{"quote", QStringLiteral("Say \"hi\""), QStringLiteral("\"Say \"\"hi\"\"\"")},
    CsvCase{"line break", QStringLiteral("a\r\nb"), QStringLiteral("\"a\r\nb\"")},
    CsvCase{"equals", QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\"")},
    CsvCase{"plus", QStringLiteral("+1"), QStringLiteral("\"'+1\"")},
    CsvCase{"minus", QStringLiteral("-2+3"), QStringLiteral("\"'-2+3\"")},
    CsvCase{"at", QStringLiteral("@SUM(A1)"), QStringLiteral("\"'@SUM(A1)\"")},
    CsvCase{"tab first", QStringLiteral("\t=1"), QStringLiteral("\"'\t=1\"")},
    CsvCase{"inside is fine", QStringLiteral("A = B - C"), QStringLiteral("\"A = B - C\"")}),
    [](const auto& info) { std::string n = info.param.name; for (char& c : n) if (!isalnum(c)) c = '_'; return n; });

TEST(CsvLine, RowsHaveEveryFieldInOrder)
{
    EXPECT_EQ(TitleHistoryCsv::header(), QStringLiteral("\"Started\",\"Title\",\"Channel\",\"Country\",\"Address\",\"Heard (s)\"\r\n"));
    const QString row = TitleHistoryCsv::row(TitleEntry{1, QStringLiteral("=Song"), QStringLiteral("FM"), QStringLiteral("Peru"),
                                                        QStringLiteral("http://a/b"), 0, 42});
    EXPECT_TRUE(row.endsWith(QStringLiteral(",\"'=Song\",\"FM\",\"Peru\",\"http://a/b\",\"42\"\r\n"))) << row.toStdString();
}

// ---- the writer ----

TEST(TitleWriter, WritesOnItsOwnThreadAndEndsTheEntryItBegan)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w/h.sqlite"));
    {
        TitleHistoryWriter writer(path);
        writer.begin(TitleEntry{0, QStringLiteral("One"), QStringLiteral("FM"), QString(), QString(), 1000, 0});
        writer.finish(61);
        writer.begin(TitleEntry{0, QStringLiteral("Two"), QStringLiteral("FM"), QString(), QString(), 2000, 0});
    }   // what was handed over is written before the writer goes
    TitleHistoryStore store(QStringLiteral("test-writer-read"));
    ASSERT_EQ(store.open(path, true), TitleHistoryStore::Opened::Ready);
    const QList<TitleEntry> all = store.newest(-1);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].title, QStringLiteral("Two"));
    EXPECT_EQ(all[0].heardSeconds, 0);
    EXPECT_EQ(all[1].title, QStringLiteral("One"));
    EXPECT_EQ(all[1].heardSeconds, 61);
}

TEST(TitleWriter, SaysOnceThatItSetAFileAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    TitleHistoryWriter writer(path);
    QStringList told;
    QObject::connect(&writer, &TitleHistoryWriter::setAside, [&](const QString& to) { told << to; });
    writer.begin(TitleEntry{0, QStringLiteral("One"), QString(), QString(), QString(), 1, 0});
    writer.flush();
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(QFile::exists(told[0]));
}

TEST(TitleWriter, AFullDiskEndsTheWritingOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    TitleHistoryWriter writer(path);
    int stops = 0;
    QObject::connect(&writer, &TitleHistoryWriter::stopped, [&] { ++stops; });
    writer.begin(TitleEntry{0, QStringLiteral("Room for this"), QString(), QString(), QString(), 1, 0});
    writer.flush();
    // The files may grow only a little more: a write past that is cut short, as on a full disk.
    qint64 used = 0;
    for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files)) used = qMax(used, f.size());
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = rlim_t(used + 6000);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 40; ++i)
        writer.begin(TitleEntry{0, QString(3000, QLatin1Char('a' + i % 26)), QString(), QString(), QString(), 2 + i, 0});
    writer.flush();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QCoreApplication::processEvents();
    EXPECT_EQ(stops, 1);
    // Nothing more is written in this run, even with room again.
    writer.begin(TitleEntry{0, QStringLiteral("After"), QString(), QString(), QString(), 100, 0});
    writer.flush();
    TitleHistoryStore store(QStringLiteral("test-full-read"));
    ASSERT_EQ(store.open(path, false), TitleHistoryStore::Opened::Ready);
    const QList<TitleEntry> kept = store.newest(-1);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_LT(kept.size(), 41);
    EXPECT_NE(kept.first().title, QStringLiteral("After"));
}

// ---- notifications ----

struct NotifyCase {
    const char* name;
    bool windowActive;
    std::optional<std::uint32_t> setting;   // none: never set
    bool shown;
};
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }


class TitleNotifications : public ::testing::TestWithParam<NotifyCase> {};

TEST_P(TitleNotifications, ShowWhenTheUserLooksElsewhere)
{
    FakeNotifications notes;
    FakeRegistry registry;
    if (GetParam().setting)
        registry.writeValue(RegRoot::CurrentUser, TitleNotifier::kKey, TitleNotifier::kValue, RegValue::dw(*GetParam().setting));
    const bool active = GetParam().windowActive;
    TitleNotifier notifier(&notes, registry, [active] { return active; });
    QImage flag(24, 24, QImage::Format_ARGB32);
    flag.fill(Qt::red);
    notifier.titleBegan(QStringLiteral("Tom & Jerry <b>live</b>"), QStringLiteral("Test FM"), flag);
    ASSERT_EQ(notes.shown.size(), GetParam().shown ? 1 : 0);
    if (!GetParam().shown) return;
    EXPECT_EQ(notes.shown[0].summary, QStringLiteral("Test FM"));
    EXPECT_EQ(notes.shown[0].body, QStringLiteral("Tom &amp; Jerry &lt;b&gt;live&lt;/b&gt;"));
    EXPECT_EQ(notes.shown[0].picture, flag);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleNotifications, ::testing::Values(
    NotifyCase{"looking elsewhere", false, std::nullopt, true},
    NotifyCase{"window active", true, std::nullopt, false},
    NotifyCase{"turned off", false, 0u, false},
    NotifyCase{"turned on again", false, 1u, true}),
    [](const auto& info) { std::string n = info.param.name; for (char& c : n) if (!isalnum(c)) c = '_'; return n; });

TEST(TitleNotificationsService, NoServiceIsNothing)
{
    FakeRegistry registry;
    TitleNotifier notifier(nullptr, registry, [] { return false; });
    notifier.titleBegan(QStringLiteral("Song"), QStringLiteral("FM"), QImage());   // and no crash
    EXPECT_TRUE(notifier.enabled());
}

// ---- the main window's rows ----

class TitleHistoryRows : public WindowFixture {};

TEST_F(TitleHistoryRows, SettingsRowFollowsAndKeepsTheHiveValue)
{
    QAction* row = window.titleHistory->notificationsRow;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isCheckable());
    EXPECT_TRUE(row->isChecked());
    EXPECT_EQ(window.mSettings->actions().last(), row);
    row->trigger();
    const auto value = registry.readValue(RegRoot::CurrentUser, TitleNotifier::kKey, TitleNotifier::kValue);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->dword, 0u);
    row->trigger();
    EXPECT_EQ(registry.readValue(RegRoot::CurrentUser, TitleNotifier::kKey, TitleNotifier::kValue)->dword, 1u);
}

TEST_F(TitleHistoryRows, FileRowStandsBeforeExitWhichStaysLast)
{
    const QList<QAction*> rows = window.mFile->actions();
    EXPECT_EQ(rows.last(), window.mnuFile[2]);
    const qsizetype at = rows.indexOf(window.titleHistory->historyRow);
    ASSERT_GT(at, 0);
    EXPECT_TRUE(rows[at - 1]->isSeparator());
    EXPECT_EQ(rows[at + 1], window.mnuFile[1]);
}

// The window's title history over the doubles, on a file of the test's own.
class TitleHistoryWiring : public PlayerFixture {
protected:
    TitleHistoryWiring()
    {
        paths.dataFolder = dir.path();
        platform.notifications = &notes;
    }
    void makeWindow()
    {
        window.emplace(platform, globals);
        window->Load();
        window->lblInfo[1]->setText(QStringLiteral(" Channel: Test FM"));
        window->lblInfo[0]->setText(QStringLiteral(" Country: Velmoria"));
    }
    QStringList kept()
    {
        window->titleHistory->writer()->flush();
        TitleHistoryStore store(QStringLiteral("wiring-reader"));
        store.open(window->titleHistory->path(), false);
        QStringList t;
        for (const TitleEntry& e : store.newest(-1)) t << e.title + QStringLiteral(" / ") + e.channel + QStringLiteral(" / ") + e.country;
        return t;
    }
    QTemporaryDir dir;
    FakeNotifications notes;
    std::optional<frmMAIN> window;
};

TEST_F(TitleHistoryWiring, ATitleFromThePlayerIsKeptAndNotifiedOnce)
{
    makeWindow();
    window->playback.TitleChange(QStringLiteral("Song <A>"));
    window->playback.TitleChange(QStringLiteral("Song <A>"));
    window->playback.TitleChange(QStringLiteral("Test FM"));
    EXPECT_EQ(kept(), QStringList{"Song <A> / Test FM / Velmoria"});
    ASSERT_EQ(notes.shown.size(), 1);
    EXPECT_EQ(notes.shown[0].body, QStringLiteral("Song &lt;A&gt;"));
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(TitleHistoryWiring, AnUnreadableHistoryIsSetAsideWithOneMessage)
{
    QFile bad(dir.filePath(QStringLiteral("title-history.sqlite")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(8192, '!'));
    bad.close();
    makeWindow();
    window->playback.TitleChange(QStringLiteral("Song"));
    EXPECT_EQ(kept(), QStringList{"Song / Test FM / Velmoria"});
    QCoreApplication::processEvents();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown[0].text.contains(QStringLiteral("set aside"))) << box.shown[0].text.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("title-history.sqlite.set-aside-*")}, QDir::Files).size(), 1);
}

} // namespace
