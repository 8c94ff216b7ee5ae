// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes to the field reader of the history and update files, plain and with
// numbers normalised: it must end, move forward on every field, and keep its promises.
#include "common/FieldReader.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (bool numeric : {false, true}) {
        FieldReader reader(bytes);
        std::size_t fields = 0;
        for (;;) {
            const bool atEnd = reader.atEnd();
            const auto field = reader.next(numeric);
            if (atEnd != !field.has_value()) std::abort();
            if (!field) break;
            // Every field but an empty one takes at least one byte, and a separator ends it.
            if (++fields > size + 1) std::abort();
        }
    }
    if (auto n = normaliseDecimal(bytes)) {
        // The plain form is a number again, and its own plain form.
        if (normaliseDecimal(n->toUtf8()) != n) std::abort();
    }
    return 0;
}
