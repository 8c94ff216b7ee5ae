// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/Catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The directory's station lists read into catalogue entries. Everything in them is
// untrusted: texts are cleaned and bounded, addresses that are not plain public http/https
// are left out, countries come from the ISO code only.
namespace DirectoryStations {

struct Page {
    bool ok = false;        // false: not a JSON array of stations (the whole answer is refused)
    QString error;
    int total = 0;          // elements in the answer, taken or not
    QList<Catalogue::DirectoryEntry> entries;
    QStringList refused;    // why entries were left out, one line each
};

Page read(const QByteArray& json);

// Empty when a stream address from the directory may be listed, else why not: the checks
// of StationText::refusal, and no loopback, link-local, private or shared address, nor a
// host name that is not a public DNS name.
QString refusal(const QString& address);
// The flag table's name for an ISO 3166 code, another country's English name, or
// StationText::kUnknownCountry.
QString countryOfCode(const QString& code);
}
