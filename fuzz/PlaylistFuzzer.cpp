// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes as a playlist the list server imports: a file refused as a whole gives
// no entry, and every entry it gives is a plain http or https address with no control
// character, which the pages can list without harm.
#include "fuzz/TextChecks.h"
#include "listserver/server/PlaylistReader.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const PlaylistReader::Result result = PlaylistReader::read(bytes);
    if (!result.error.isEmpty() && !result.entries.isEmpty()) std::abort();
    for (const PlaylistReader::Entry& e : result.entries) {
        const QString scheme = QUrl(e.address).scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) std::abort();
        if (hasControl(e.address) || hasControl(e.name)) std::abort();
        if (!e.homepage.isEmpty() && hasControl(e.homepage)) std::abort();
    }
    return 0;
}
