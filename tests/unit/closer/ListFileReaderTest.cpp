// SPDX-License-Identifier: GPL-3.0-or-later
#include "closer/logic/ListFileReader.h"

#include <QList>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using dorvik::ListFileReader;
using dorvik::ListRecord;

namespace {

using Records = QList<std::pair<QString, QString>>;

Records readAll(const QByteArray& data)
{
    Records records;
    ListFileReader reader(data);
    while (auto r = reader.next()) records.append({r->className, r->title});
    return records;
}

struct ListCase {
    const char* name;
    QByteArray data;
    Records expected;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListFileRecords : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListFileRecords, ReadsTheRecordsTheRulesAllow)
{
    const ListCase& c = GetParam();
    const Records got = readAll(c.data);
    ASSERT_EQ(got.size(), c.expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, c.expected[i].first) << "record " << i;
        EXPECT_EQ(got[i].second, c.expected[i].second) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListFileRecords,
    ::testing::Values(
        ListCase{"QuotedRecordsPerLine", "\"AppA\",\"Title A\"\r\n\"AppB\",\"Title B\"\r\n",
                 {{"AppA", "Title A"}, {"AppB", "Title B"}}},
        ListCase{"LineFeedsAlone", "\"AppA\",\"Title A\"\n\"AppB\",\"Title B\"\n",
                 {{"AppA", "Title A"}, {"AppB", "Title B"}}},
        ListCase{"CommaInsideQuotes", "\"App\",\"Save, then quit\"\r\n", {{"App", "Save, then quit"}}},
        ListCase{"UnquotedFieldsTrimmed", "  App ,  Some Title  \r\n", {{"App", "Some Title"}}},
        ListCase{"NumericTitleNormalised", "App,007\r\n", {{"App", "7"}}},
        ListCase{"QuotedNumberKept", "\"App\",\"007\"\r\n", {{"App", "007"}}},
        ListCase{"ClassOnly", "\"App\",\"\"\r\n", {{"App", ""}}},
        ListCase{"TitleOnly", "\"\",\"Title\"\r\n", {{"", "Title"}}},
        ListCase{"FieldsPairedAcrossLines", "\"App\"\r\n\"Title\"\r\n\"Other\",\"T2\"\r\n",
                 {{"App", "Title"}, {"Other", "T2"}}},
        ListCase{"TwoEmptyFieldsEndTheList", "\"A1\",\"T1\"\r\n\"\",\"\"\r\n\"A2\",\"T2\"\r\n", {{"A1", "T1"}}},
        ListCase{"TwoUnquotedEmptyFieldsEndTheList", "A1,T1\r\n,\r\nA2,T2\r\n", {{"A1", "T1"}}},
        ListCase{"LastLoneFieldUnused", "\"A1\",\"T1\"\r\n\"A2\"\r\n", {{"A1", "T1"}}},
        ListCase{"NoLineEndAtTheEnd", "\"A1\",\"T1\"", {{"A1", "T1"}}},
        ListCase{"TrailingComma", "\"A1\",\"T1\",", {{"A1", "T1"}}},
        ListCase{"QuoteRunningToTheEnd", "\"A1\",\"T1 and the rest", {{"A1", "T1 and the rest"}}},
        ListCase{"Empty", "", {}},
        ListCase{"Utf8Text", "\"Kl\xc3\xa4ssa\",\"\xc5\xbdivot\"\r\n", {{"Kl\u00e4ssa", "\u017divot"}}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(ListFileReaderTest, StaysEndedOnceEnded)
{
    ListFileReader reader("\"A\",\"B\"\r\n\"\",\"\"\r\n\"C\",\"D\"\r\n");
    ASSERT_TRUE(reader.next().has_value());
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.next().has_value());
}

TEST(ListFileReaderTest, ReadsAMillionRecords)
{
    QByteArray data;
    const int count = 1000000;
    data.reserve(count * 16);
    for (int i = 0; i < count; ++i) data += "\"C" + QByteArray::number(i % 97) + "\",\"T\"\r\n";
    ListFileReader reader(data);
    int read = 0;
    while (reader.next()) ++read;
    EXPECT_EQ(read, count);
}

TEST(ListFileReaderTest, TakesAVeryLongFieldWhole)
{
    const QByteArray longTitle(8 * 1024 * 1024, 'x');
    const Records got = readAll("\"App\",\"" + longTitle + "\"\r\n" + "App2," + longTitle);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].second.size(), longTitle.size());
    EXPECT_EQ(got[1].second.size(), longTitle.size());
}

TEST(ListFileReaderTest, SurvivesAnyBytes)
{
    // Bytes drawn mostly from the characters that steer the reader.
    const char alphabet[] = {'"', ',', '\r', '\n', ' ', '\t', '0', '7', '.', 'e', '-', 'a', '\0', '\xff', '\xc3'};
    QRandomGenerator random(20261213);
    for (int round = 0; round < 300; ++round) {
        QByteArray data(static_cast<qsizetype>(random.bounded(1, 4096)), '\0');
        for (char& c : data) c = alphabet[random.bounded(static_cast<int>(sizeof alphabet))];
        ListFileReader reader(data);
        qsizetype records = 0;
        while (auto r = reader.next()) {
            ++records;
            EXPECT_FALSE(r->className.isEmpty() && r->title.isEmpty());
            ASSERT_LE(records, data.size());
        }
    }
}

} // namespace
