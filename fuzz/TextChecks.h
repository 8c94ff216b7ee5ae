// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Whether text holds a control character, which no text a reader gives on may hold.
inline bool hasControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}
