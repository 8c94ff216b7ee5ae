// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Reads untyped fields of a sequential text file, one at a time, the way the
// sequential-input statement does:
// - blanks (spaces, tabs) before a field are skipped;
// - a field that begins with a double quote runs to the next double quote (commas and
//   line ends included) and loses both quotes; whatever follows it up to the next
//   separator is skipped; a missing closing quote takes the rest of the data;
// - any other field runs to the next comma or line end (CR, LF or CR LF) and loses its
//   trailing blanks; with numericNormalise, such a field that reads as a decimal
//   number comes back in plain decimal form ("007" -> "7", "1.50" -> "1.5",
//   "-0" -> "0", "+3" -> "3", ".5" -> "0.5", "1e3" -> "1000");
// - nothing between two separators is an empty field.
// End of data (the end is not a separator):
// - next() with nothing but blanks left gives std::nullopt (input past end), so a
//   comma or line end as the last byte is followed by no field at all;
// - a field that runs into the end is complete ("a" at the very end reads as "a");
// - atEnd() is true exactly when next() would give std::nullopt.
// Bytes are UTF-8; invalid sequences become replacement characters. Any bytes are
// safe (NULs included), and the whole data is read in linear time.
class FieldReader {
public:
    explicit FieldReader(QByteArray data);

    std::optional<QString> next(bool numericNormalise);
    bool atEnd() const;

private:
    void skipSeparator();

    QByteArray m_data;
    qsizetype m_pos = 0;
};

// The plain decimal form of a number written in text, or std::nullopt when the text
// is not a decimal number.
std::optional<QString> normaliseDecimal(const QByteArray& text);
