// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/LocaleCountry.h"

#include "listserver/server/StationText.h"

namespace LocaleCountry {

QString of(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory) return QString();
    // The English territory name, mapped as a playlist's country is.
    return StationText::countryName(QLocale::territoryToString(locale.territory()));
}

} // namespace LocaleCountry
