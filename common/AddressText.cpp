// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AddressText.h"

namespace AddressText {

QUrl toUrl(const QString& text)
{
    static const QString res = QStringLiteral("res://");
    if (!text.startsWith(res, Qt::CaseInsensitive)) return QUrl(text);
    QUrl url(QStringLiteral("res://"));   // an empty authority, as the engine writes it
    url.setPath(text.mid(res.size()), QUrl::DecodedMode);
    return url;
}

QString encoded(const QString& text) { return toUrl(text).toString(QUrl::FullyEncoded); }

}
