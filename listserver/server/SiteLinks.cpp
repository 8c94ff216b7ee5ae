// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/SiteLinks.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// A name as a file name: letters and digits kept, every other byte "_" and two hex
// digits, so no name can climb out of its folder and no two names meet.
QString fileName(const QString& name)
{
    QString out;
    for (const char c : name.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("_%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

} // namespace

const SiteLinks& SiteLinks::live()
{
    static const SiteLinks links;
    return links;
}

SiteLinks SiteLinks::forExport(const QList<QPair<QString, int>>& initials)
{
    SiteLinks links;
    links.m_static = true;
    links.m_initials = initials;
    return links;
}

QString SiteLinks::href(const QString& path) const
{
    if (!m_static) return path;
    const QString file = fileOf(path);
    if (file.isEmpty()) return path;
    m_linked.insert(file, path);
    return QLatin1Char('/') + file;
}

QHash<QString, QString> SiteLinks::takeLinked() const
{
    return std::exchange(m_linked, {});
}

QString SiteLinks::fileOf(const QString& path)
{
    const qsizetype mark = path.indexOf(u'?');
    const QString where = QUrl::fromPercentEncoding(path.left(mark).toUtf8());
    const QUrlQuery query(mark < 0 ? QString() : path.mid(mark + 1));
    const int page = query.queryItemValue(QStringLiteral("page")).toInt();
    const QString suffix = (page > 1 ? QStringLiteral("-%1").arg(page) : QString()) + QStringLiteral(".htm");
    if (where == QLatin1String("/streams/streamlist11.htm")) return QStringLiteral("streams/streamlist11") + suffix;
    for (const char* folder : {"/country/", "/tag/", "/letter/"}) {
        const QLatin1String prefix(folder);
        if (where.startsWith(prefix) && where.size() > prefix.size())
            return prefix.mid(1) + fileName(where.mid(prefix.size())) + suffix;
    }
    if (where == QLatin1String("/")) return QStringLiteral("index.html");
    for (const char* file : {"/index.html", "/faq.htm", "/velmoria.upd", "/streams/connect.gif", "/streams/test.jpg"})
        if (where == QLatin1String(file)) return where.mid(1);
    return QString();
}
