// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleText.h"

namespace TitleText {

QString clean(const QString& raw)
{
    QString out;
    out.reserve(qMin(raw.size(), qsizetype(kMaxLength)));
    for (const QChar c : raw) {
        if (out.size() >= kMaxLength) break;
        // Line breaks and tabs become blanks; other control and format characters go.
        if (c == u'\n' || c == u'\r' || c == u'\t') out += u' ';
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) out += c;
    }
    // A surrogate cut in half at the bound is dropped too.
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    return out.simplified();
}

namespace {
QString letters(const QString& text)
{
    QString out;
    for (const QChar c : text.toCaseFolded())
        if (c.isLetterOrNumber()) out += c;
    return out;
}
}

bool repeatsStation(const QString& title, const QString& channel)
{
    const QString t = letters(title);
    return !t.isEmpty() && t == letters(channel);
}

}
