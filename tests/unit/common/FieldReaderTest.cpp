// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/FieldReader.h"
#include <gtest/gtest.h>
#include <QStringList>

namespace {

// Reads every field until input runs past the end.
QStringList readAll(const QByteArray& data, bool numeric = true)
{
    FieldReader reader(data);
    QStringList out;
    // A field always consumes at least one byte, or ends the data: bound the loop anyway.
    for (qsizetype guard = 0; guard <= data.size() + 2; ++guard) {
        auto field = reader.next(numeric);
        if (!field) return out;
        out << *field;
    }
    ADD_FAILURE() << "reader did not reach the end";
    return out;
}

struct FieldCase {
    const char* name;
    QByteArray data;
    QStringList fields;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldReaderCases : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldReaderCases, ReadsFields)
{
    EXPECT_EQ(readAll(GetParam().data), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldReaderCases, ::testing::Values(
    FieldCase{"QuotedRecordPerLine", "\"Notepad\",\"Untitled\"\r\n\"Cls\",\"T\"\r\n",
              {"Notepad", "Untitled", "Cls", "T"}},
    FieldCase{"QuotedHoldsComma", "\"a,b\",c", {"a,b", "c"}},
    FieldCase{"QuotedHoldsLineEnd", "\"a\r\nb\",c", {"a\r\nb", "c"}},
    FieldCase{"QuotedKeepsInnerBlanks", "\"  a  \",x", {"  a  ", "x"}},
    FieldCase{"QuotedRestSkippedToSeparator", "\"a\"junk, b", {"a", "b"}},
    FieldCase{"QuotedNumberStaysText", "\"007\",\"1.50\"", {"007", "1.50"}},
    FieldCase{"UnclosedQuoteTakesRest", "\"abc,def\r\n", {"abc,def\r\n"}},
    FieldCase{"BlanksBeforeFieldSkipped", "  \t abc,\t\"q\"", {"abc", "q"}},
    FieldCase{"TrailingBlanksTrimmed", "abc  \t,def ", {"abc", "def"}},
    FieldCase{"EmptyBetweenCommas", "a,,b", {"a", "", "b"}},
    FieldCase{"EmptyLine", "a\r\n\r\nb", {"a", "", "b"}},
    FieldCase{"LfOnly", "a\nb\n", {"a", "b"}},
    FieldCase{"CrOnly", "a\rb\r", {"a", "b"}},
    FieldCase{"CommaThenLineEnd", "a,\r\nb", {"a", "", "b"}},
    FieldCase{"TrailingCommaEndsInput", "a,", {"a"}},
    FieldCase{"TrailingCommaAndBlanksEndInput", "a, \t", {"a"}},
    FieldCase{"TrailingLineEnd", "a\r\n", {"a"}},
    FieldCase{"BlanksAloneAtEnd", "a\n   ", {"a"}},
    FieldCase{"EmptyData", "", {}},
    FieldCase{"OnlyBlanks", "   ", {}},
    FieldCase{"OnlyComma", ",", {""}},
    FieldCase{"EmptyLastRecordField", "\"c\",\r\n", {"c", ""}},
    FieldCase{"UnclosedEmptyQuote", "a,\"", {"a", ""}},
    FieldCase{"EmptyQuoted", "\"\",\"\"", {"", ""}},
    FieldCase{"NumberLeadingZeros", "007", {"7"}},
    FieldCase{"NumberTrailingFractionZeros", "1.50,2.0,3.", {"1.5", "2", "3"}},
    FieldCase{"NumberSigns", "-0,+3,-007.10,-.5", {"0", "3", "-7.1", "-0.5"}},
    FieldCase{"NumberFractionOnly", ".5,0.000", {"0.5", "0"}},
    FieldCase{"NumberExponent", "1e3,1.5E-2,12e-1,0e5", {"1000", "0.015", "1.2", "0"}},
    FieldCase{"NumberLongStaysExact", "00012345678901234567890.1230",
              {"12345678901234567890.123"}},
    FieldCase{"NotNumbers", "1.2.3,12a,1e,-,.,+,1 2,e5,&H10",
              {"1.2.3", "12a", "1e", "-", ".", "+", "1 2", "e5", "&H10"}},
    FieldCase{"HugeExponentStaysText", "1e999999999999", {"1e999999999999"}},
    FieldCase{"Utf8Text", "\"Zvezda \xc4\x8c\",x", {QString::fromUtf8("Zvezda \xc4\x8c"), "x"}},
    FieldCase{"NulInsideField", QByteArray("a\0b,c", 5), {QString(QChar(u'a')) + QChar(0) + "b", "c"}}));

TEST(FieldReader, NumericNormaliseOffKeepsText)
{
    EXPECT_EQ(readAll("007, 1.50 ,-0", false), (QStringList{"007", "1.50", "-0"}));
}

TEST(FieldReader, AtEndTellsWhetherAFieldCanStillBeRead)
{
    FieldReader reader("a,,b, ");
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.next(true), QString("a"));
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.next(true), QString());
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.next(true), QString("b"));
    EXPECT_TRUE(reader.atEnd());   // blanks alone make no field
    EXPECT_EQ(reader.next(true), std::nullopt);
    EXPECT_EQ(reader.next(true), std::nullopt);

    FieldReader lines("a\r\n");
    EXPECT_EQ(lines.next(true), QString("a"));
    EXPECT_TRUE(lines.atEnd());
}

TEST(FieldReader, InvalidUtf8BecomesReplacementCharacters)
{
    const QStringList fields = readAll("\xff\xfe\xc3,ok");
    ASSERT_EQ(fields.size(), 2);
    EXPECT_FALSE(fields[0].isEmpty());
    EXPECT_TRUE(fields[0].contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(fields[1], "ok");
}

TEST(FieldReader, AnyBytesEndInFewerFieldsThanBytes)
{
    // Every byte value, in a pseudo-random order, with no line end at the close.
    QByteArray data;
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        data += static_cast<char>(x >> 16);
    }
    FieldReader reader(data);
    qsizetype count = 0;
    while (reader.next(true)) {
        ++count;
        ASSERT_LE(count, data.size() + 1);
    }
    EXPECT_TRUE(reader.atEnd());
}

TEST(FieldReader, HugeFieldWithoutSeparator)
{
    const QByteArray data(8 * 1024 * 1024, 'x');
    FieldReader reader(data);
    auto field = reader.next(true);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->size(), data.size());
    EXPECT_EQ(reader.next(true), std::nullopt);
}

} // namespace
