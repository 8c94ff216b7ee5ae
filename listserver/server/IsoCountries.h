// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Country names from Debian's iso-codes (ISO 3166-1), read once on first use.
namespace IsoCountries {

// The name a channel link carries for a country given by its two- or three-letter code
// or any of its names (letter case, a leading "The" and dashes ignored): the flag table's
// name for its countries, else the common name or the name, each dash written as a blank.
// Empty when the country is unknown or iso-codes is not installed.
QString linkName(const QString& text);

}
