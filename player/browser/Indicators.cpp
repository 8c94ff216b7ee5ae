// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/browser/Indicators.h"
#include "player/browser/CountryFlags.h"
#include <QLabel>
#include <QPixmap>

const std::array<const char*, Indicators::kFlagCount> Indicators::kCountries{
    "Germany", "Hungary", "Russia", "Serbia", "UK", "USA", "France",
    "Greece", "Italy", "Japan", "Velmoria", "Canada", "Czech", "Spain"};

namespace {
// 1-based position of the first dash, 0 when there is none.
qsizetype dashPosition(const QString& text) { return text.indexOf(QLatin1Char('-')) + 1; }
}

QString Indicators::GetCountry(const QString& text)
{
    const qsizetype p = dashPosition(text);
    // The country ends two characters before the dash; a dash in the first place
    // (or none) leaves no country at all.
    const QString country = p >= 2 ? text.left(p - 2) : QString();
    ShowFlag(country);
    return country;
}

QString Indicators::GetChannel(const QString& text)
{
    const qsizetype p = dashPosition(text);
    const qsizetype start = p + 2;  // 1-based
    if (start > text.size()) return QString();
    return text.mid(start - 1);
}

void Indicators::ShowFlag(const QString& country)
{
    if (!m_imgFlag) return;
    for (int i = 0; i < kFlagCount; ++i) {
        if (country == QLatin1String(kCountries[i])) {
            QLabel* store = m_imgFlags[i];
            if (store && !store->pixmap().isNull()) m_imgFlag->setPixmap(store->pixmap());
            else m_imgFlag->clear();
            return;
        }
        m_imgFlag->clear();
    }
    if (!m_others) return;
    const QPixmap other = m_others->flagFor(country);
    if (!other.isNull()) m_imgFlag->setPixmap(other);
}
