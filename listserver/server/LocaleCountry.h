// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLocale>
#include <QString>

// The user's country as the catalogue spells it ("Germany", "UK", "USA", "Czech", ...),
// from a locale's territory; empty when the locale names none (the C locale).
namespace LocaleCountry {
QString of(const QLocale& locale);
}
