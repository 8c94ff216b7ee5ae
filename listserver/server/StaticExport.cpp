// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/StaticExport.h"

#include "listserver/server/Catalogue.h"
#include "listserver/server/SiteLinks.h"
#include "listserver/server/SiteRoutes.h"
#include "listserver/server/StationText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

const QString kStartPage = QStringLiteral("/streams/streamlist11.htm");

QString pathPart(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A stream name as a path below streams/: plain parts only, nothing that climbs out.
bool plainStreamName(const QString& name)
{
    static const QRegularExpression part(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    const QStringList parts = name.split(u'/');
    for (const QString& p : parts)
        if (p.size() > 200 || !part.match(p).hasMatch() || p == QLatin1String("..")) return false;
    return !parts.isEmpty();
}

QString htmlText(QString s)
{
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

} // namespace

StaticExport::StaticExport(Catalogue& catalogue) : m_catalogue(catalogue) {}

QByteArray StaticExport::streamEntry(const Station& s)
{
    // The names are one line already; the address is plain ASCII without control characters.
    return "#EXTM3U\n#EXTINF:-1," + StationText::oneLine(s.country + QStringLiteral(" - ") + s.name, 300).toUtf8() + "\n"
        + s.streamUrl.toLatin1() + "\n";
}

bool StaticExport::writeFile(const QString& root, const QString& file, const QByteArray& bytes)
{
    const QString path = root + QLatin1Char('/') + file;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        m_error = QStringLiteral("cannot make the folder of ") + path;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        m_error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

bool StaticExport::writeSite(const QString& root)
{
    const SiteLinks links = SiteLinks::forExport(m_catalogue.initials());
    SiteRoutes routes(m_catalogue, links);

    // Every page reached from the start page, and every country, tag and initial page,
    // with the pages after them: the files a crawler of the live site would find.
    QMap<QString, QString> todo;  // file -> live path
    const auto want = [&](const QString& path) { todo.insert(SiteLinks::fileOf(path), path); };
    for (const QString& path : {kStartPage, QStringLiteral("/"), QStringLiteral("/faq.htm"), QStringLiteral("/velmoria.upd"),
                                QStringLiteral("/streams/connect.gif"), QStringLiteral("/streams/test.jpg")})
        want(path);
    for (const auto& [country, count] : m_catalogue.countries()) want(QStringLiteral("/country/") + pathPart(country));
    for (const auto& [tag, count] : m_catalogue.tags(INT_MAX)) want(QStringLiteral("/tag/") + pathPart(tag));
    for (const auto& [initial, count] : links.initials()) want(QStringLiteral("/letter/") + pathPart(initial));

    QSet<QString> written;
    QSet<QString> streams;
    static const QRegularExpression streamLink(QStringLiteral("href=\"stream:([^\"]*)\""));
    while (!todo.isEmpty()) {
        const QString file = todo.firstKey();
        const QString path = todo.take(file);
        written.insert(file);
        const qsizetype mark = path.indexOf(u'?');
        const SiteRoutes::Reply reply = routes.answer(QUrl::fromPercentEncoding(path.left(mark).toUtf8()),
                                                      QUrlQuery(mark < 0 ? QString() : path.mid(mark + 1)));
        if (reply.status != 200) {
            m_notes << QStringLiteral("left out %1: answered %2").arg(path).arg(reply.status);
            continue;
        }
        if (!writeFile(root, file, reply.body)) return false;
        ++m_pages;
        if (!reply.type.startsWith("text/html")) continue;
        for (auto it = streamLink.globalMatch(QString::fromUtf8(reply.body)); it.hasNext();)
            streams.insert(htmlText(it.next().captured(1)));
        const QHash<QString, QString> linked = links.takeLinked();
        for (auto it = linked.cbegin(); it != linked.cend(); ++it)
            if (!written.contains(it.key())) todo.insert(it.key(), it.value());
    }

    // No counting and no favourites without a server: the entry is the station's address.
    for (const QString& name : streams) {
        const auto station = m_catalogue.bySlug(name);
        if (!station || !StationText::refusal(station->streamUrl).isEmpty() || !plainStreamName(name)
            || written.contains(QStringLiteral("streams/") + name)) {
            m_notes << QStringLiteral("left out the stream entry %1").arg(name);
            continue;
        }
        if (!writeFile(root, QStringLiteral("streams/") + name, streamEntry(*station))) return false;
        ++m_streams;
    }
    return true;
}

bool StaticExport::write(const QString& dir)
{
    m_error.clear();
    m_notes.clear();
    m_pages = m_streams = 0;
    const QString target = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QFileInfo info(target);
    if (info.exists()) {
        // Never swap away a folder of something else (a home, a project).
        const bool empty = info.isDir() && QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (!info.isDir() || (!empty && !QFileInfo::exists(target + QStringLiteral("/streams/streamlist11.htm")))) {
            m_error = target + QStringLiteral(" is there and is no earlier export: not replaced");
            return false;
        }
    }
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent)) {
        m_error = QStringLiteral("cannot make ") + parent;
        return false;
    }
    // Beside the target, on its file system, so that the swap is one rename.
    QTemporaryDir fresh(parent + QStringLiteral("/.") + info.fileName() + QStringLiteral(".export-XXXXXX"));
    if (!fresh.isValid()) {
        m_error = QStringLiteral("cannot make a folder in ") + parent + QStringLiteral(": ") + fresh.errorString();
        return false;
    }
    if (!writeSite(fresh.path())) return false;
    // Readable for a web server running as another user.
    QFile::setPermissions(fresh.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther);
    const QByteArray from = QFile::encodeName(fresh.path());
    const QByteArray to = QFile::encodeName(target);
    if (!QFileInfo::exists(target)) {
        if (std::rename(from.constData(), to.constData()) != 0) {
            m_error = QStringLiteral("cannot rename into ") + target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }
    // The old site and the new change places in one step; the old one, now in the
    // temporary folder's place, goes with it.
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) return true;
    // A file system without the exchange: the old site aside, the new one in its place.
    QTemporaryDir old(parent + QStringLiteral("/.") + info.fileName() + QStringLiteral(".old-XXXXXX"));
    const QByteArray aside = QFile::encodeName(old.path());
    if (!old.isValid() || std::rename(to.constData(), aside.constData()) != 0) {
        m_error = QStringLiteral("cannot move the earlier export aside: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (std::rename(from.constData(), to.constData()) != 0) {
        m_error = QStringLiteral("cannot rename into ") + target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        std::rename(aside.constData(), to.constData());
        return false;
    }
    return true;
}
