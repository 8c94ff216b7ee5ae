// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <array>

class CountryFlags;
class QLabel;

// The country line, channel line and flag of the information strip, read from a
// channel link text "Country - Channel".
class Indicators {
public:
    static constexpr int kFlagCount = 14;
    static const std::array<const char*, kFlagCount> kCountries;

    // Holds the window's control slots, which are filled when the window lays itself out.
    // Countries outside the flag table show the flags of `others`, when given.
    Indicators(QLabel*& imgFlag, const std::array<QLabel*, kFlagCount>& imgFlags, CountryFlags* others = nullptr)
        : m_imgFlag(imgFlag), m_imgFlags(imgFlags), m_others(others) {}

    QString GetCountry(const QString& text);        // shows the country's flag too
    static QString GetChannel(const QString& text);
    void ShowFlag(const QString& country);

private:
    QLabel*& m_imgFlag;
    const std::array<QLabel*, kFlagCount>& m_imgFlags;
    CountryFlags* m_others;
};
