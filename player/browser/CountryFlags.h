// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QPixmap>
#include <QString>

class ICountryData;

// Flags for the countries outside the flag table, from the machine's ISO country list
// and flag set. A country name is outside data: it selects a flag only through the ISO
// code the list gives for it. An unknown name or a missing package gives no picture.
class CountryFlags {
public:
    explicit CountryFlags(ICountryData& data) : m_data(data) {}

    // The flag of a country named as the list names it ("Brazil", "South Korea"), any
    // "-" in the name written as a blank ("Guinea Bissau"); null when there is none.
    QPixmap flagFor(const QString& country);
    // The lower-case ISO code of such a name; empty when the name is unknown.
    QString codeOf(const QString& country);

private:
    void loadNames();

    ICountryData& m_data;
    bool m_loaded = false;
    QHash<QString, QString> m_codes;       // name -> code
    QHash<QString, QPixmap> m_pictures;    // code -> framed flag, null when unreadable
};
