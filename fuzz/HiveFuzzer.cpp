// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes to the registry hive reader. Whatever it reads, the text it writes
// must read back to the same hive: written twice, the text is the same.
#include "platform/linux/core/Hive.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    const auto hive = Hive::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), root);
    if (!hive) return 0;
    const QByteArray text = hive->toText(root);
    const auto again = Hive::parse(text, root);
    if (!again) std::abort();
    if (again->toText(root) != text) std::abort();
    if (again->unreadLines() != hive->unreadLines() && hive->unreadLines() == 0) std::abort();
    // Every key it lists can be looked up, and so can its values.
    QStringList pending{QString()};
    int seen = 0;
    while (!pending.isEmpty() && ++seen < 10000) {
        const QString key = pending.takeLast();
        if (!again->hasKey(key)) std::abort();
        for (const QString& name : again->valueNames(key))
            if (!again->value(key, name)) std::abort();
        for (const QString& sub : again->subKeys(key))
            pending << (key.isEmpty() ? sub : key + u'\\' + sub);
    }
    return 0;
}
