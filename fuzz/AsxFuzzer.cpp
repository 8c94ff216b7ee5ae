// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes as an ASX playlist: every entry it gives is a playable address with a
// sensible duration.
#include "platform/linux/mediaplayer/AsxPlaylist.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (const auto entries = AsxPlaylist::parse(buffer, QStringLiteral("/srv/lists/custom.asx"))) {
        for (const AsxEntry& e : *entries) {
            if (!AsxPlaylist::isAcceptedAddress(e.href)) std::abort();
            if (e.durationSeconds != -1 && !(e.durationSeconds >= 0 && std::isfinite(e.durationSeconds))) std::abort();
        }
    }
    const double d = AsxPlaylist::parseDuration(QString::fromUtf8(bytes));
    if (d != -1 && !(d >= 0 && std::isfinite(d))) std::abort();
    return 0;
}
