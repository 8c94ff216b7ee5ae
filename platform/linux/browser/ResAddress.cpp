// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/ResAddress.h"
#include <QFileInfo>
#include <QStringList>

std::optional<ResAddress> ResAddress::parse(const QUrl& url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("res"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (!url.host().isEmpty() || !url.userInfo().isEmpty() || url.port() != -1)
        return std::nullopt;

    const QString encoded = url.path(QUrl::FullyEncoded);
    // An encoded separator would become a separator only after our checks.
    if (encoded.contains(QLatin1String("%2f"), Qt::CaseInsensitive)
        || encoded.contains(QLatin1String("%5c"), Qt::CaseInsensitive)
        || encoded.contains(QLatin1String("%00")))
        return std::nullopt;

    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return std::nullopt;

    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    int library = -1;
    for (int i = 0; i < segments.size(); ++i) {
        const QString& s = segments[i];
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
            return std::nullopt;
        if (library < 0 && s.size() > 4 && s.endsWith(QLatin1String(librarySuffix)))
            library = i;
    }
    if (library < 0 || library == segments.size() - 1)
        return std::nullopt;

    ResAddress a;
    a.libraryFile = QLatin1Char('/') + segments.mid(0, library + 1).join(QLatin1Char('/'));
    a.page = segments.mid(library + 1).join(QLatin1Char('/'));
    return a;
}

QByteArray ResAddress::mimeType(const QString& page)
{
    const QString ext = QFileInfo(page).suffix().toLower();
    if (ext == QLatin1String("htm") || ext == QLatin1String("html")) return "text/html";
    if (ext == QLatin1String("png")) return "image/png";
    if (ext == QLatin1String("gif")) return "image/gif";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return "image/jpeg";
    if (ext == QLatin1String("css")) return "text/css";
    if (ext == QLatin1String("svg")) return "image/svg+xml";
    if (ext == QLatin1String("js")) return "text/javascript";
    if (ext == QLatin1String("ico")) return "image/x-icon";
    if (ext == QLatin1String("txt")) return "text/plain";
    return "application/octet-stream";
}
