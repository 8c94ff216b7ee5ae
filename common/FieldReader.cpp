// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/FieldReader.h"

#include <utility>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents beyond this are not taken as numbers: the plain form would be absurdly long.
constexpr int maxExponent = 400;

} // namespace

std::optional<QString> normaliseDecimal(const QByteArray& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    QByteArray digits;
    qsizetype intDigits = 0;
    while (i < n && isDigit(text[i])) { digits += text[i]; ++i; ++intDigits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) { digits += text[i]; ++i; }
    }
    if (digits.isEmpty()) return std::nullopt;

    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        if (i >= n || !isDigit(text[i])) return std::nullopt;
        while (i < n && isDigit(text[i])) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > maxExponent) return std::nullopt;
            ++i;
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;

    // Place the decimal point, then drop the zeros that carry no value.
    const long long point = static_cast<long long>(intDigits) + exponent;
    const long long count = static_cast<long long>(digits.size());
    QByteArray whole;
    QByteArray fraction;
    if (point <= 0) {
        fraction = QByteArray(static_cast<qsizetype>(-point), '0') + digits;
    } else if (point >= count) {
        whole = digits + QByteArray(static_cast<qsizetype>(point - count), '0');
    } else {
        whole = digits.left(static_cast<qsizetype>(point));
        fraction = digits.mid(static_cast<qsizetype>(point));
    }
    qsizetype lead = 0;
    while (lead < whole.size() && whole[lead] == '0') ++lead;
    whole = whole.mid(lead);
    qsizetype keep = fraction.size();
    while (keep > 0 && fraction[keep - 1] == '0') --keep;
    fraction.truncate(keep);

    if (whole.isEmpty() && fraction.isEmpty()) return QStringLiteral("0");
    QByteArray out;
    if (negative) out += '-';
    out += whole.isEmpty() ? QByteArray("0") : whole;
    if (!fraction.isEmpty()) out += '.' + fraction;
    return QString::fromLatin1(out);
}

FieldReader::FieldReader(QByteArray data) : m_data(std::move(data)) {}

bool FieldReader::atEnd() const
{
    qsizetype p = m_pos;
    while (p < m_data.size() && isBlank(m_data[p])) ++p;
    return p >= m_data.size();
}

void FieldReader::skipSeparator()
{
    const qsizetype n = m_data.size();
    if (m_pos >= n) return;
    const char c = m_data[m_pos];
    if (c == ',') {
        ++m_pos;
    } else if (c == '\r') {
        ++m_pos;
        if (m_pos < n && m_data[m_pos] == '\n') ++m_pos;
    } else if (c == '\n') {
        ++m_pos;
    }
}

std::optional<QString> FieldReader::next(bool numericNormalise)
{
    const qsizetype n = m_data.size();
    while (m_pos < n && isBlank(m_data[m_pos])) ++m_pos;
    if (m_pos >= n) return std::nullopt;

    if (m_data[m_pos] == '"') {
        const qsizetype start = m_pos + 1;
        qsizetype close = m_data.indexOf('"', start);
        if (close < 0) close = n;
        const QByteArray field = m_data.mid(start, close - start);
        m_pos = close < n ? close + 1 : n;
        while (m_pos < n && !isSeparator(m_data[m_pos])) ++m_pos;
        skipSeparator();
        return QString::fromUtf8(field);
    }

    const qsizetype start = m_pos;
    while (m_pos < n && !isSeparator(m_data[m_pos])) ++m_pos;
    qsizetype end = m_pos;
    while (end > start && isBlank(m_data[end - 1])) --end;
    const QByteArray field = m_data.mid(start, end - start);
    skipSeparator();
    if (numericNormalise) {
        if (auto number = normaliseDecimal(field)) return number;
    }
    return QString::fromUtf8(field);
}
