// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Country data that other packages keep on this machine: the ISO 3166-1 country list
// and a flag picture per country. Nothing comes back when a package is missing.
class ICountryData {
public:
    virtual ~ICountryData() = default;
    // The country list as JSON: {"3166-1": [{"alpha_2": "BR", "name": "Brazil", ...}, ...]}.
    virtual std::optional<QByteArray> countryList() = 0;
    // The flag picture (PNG) of a country by its two-letter code in lower case ("br").
    virtual std::optional<QByteArray> flagPicture(const QString& code) = 0;
};
