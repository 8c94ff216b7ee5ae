// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes as an answer of the radio directory: an answer refused as a whole gives
// no station, and every station it gives has a public http/https address, texts without
// control characters and a country the player's link text can split (no "-").
#include "fuzz/TextChecks.h"
#include "listserver/server/directory/DirectoryStations.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DirectoryStations::Page page = DirectoryStations::read(bytes);
    if (!page.ok && !page.entries.isEmpty()) std::abort();
    for (const Catalogue::DirectoryEntry& e : page.entries) {
        const Station& s = e.station;
        const QString scheme = QUrl(s.streamUrl).scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) std::abort();
        if (!DirectoryStations::refusal(s.streamUrl).isEmpty()) std::abort();
        if (hasControl(s.streamUrl) || hasControl(s.name) || hasControl(s.country) || hasControl(s.tags)) std::abort();
        if (s.country.contains(QLatin1Char('-')) || s.name.isEmpty()) std::abort();
    }
    return 0;
}
