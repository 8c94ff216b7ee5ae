// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/AsxPlaylist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>

namespace {

bool isNamed(const QXmlStreamReader& xml, const char* name)
{
    return xml.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString attribute(const QXmlStreamReader& xml, const char* name)
{
    const auto attrs = xml.attributes();
    for (const auto& a : attrs) {
        if (a.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return a.value().toString();
    }
    return {};
}

QString resolve(const QString& href, const QString& playlistPath)
{
    const QString trimmed = href.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed);
    if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        return trimmed;
    if (QDir::isAbsolutePath(trimmed))
        return trimmed;
    return QFileInfo(playlistPath).dir().filePath(trimmed);
}

} // namespace

bool AsxPlaylist::looksLikeAsx(const QString& path)
{
    QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (info.suffix().compare(QLatin1String("asx"), Qt::CaseInsensitive) == 0)
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(512).trimmed();
    return head.left(4).toLower() == "<asx";
}

double AsxPlaylist::parseDuration(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 3)
        return -1;
    double seconds = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const double v = p.toDouble(&ok);
        if (!ok || !(v >= 0) || !std::isfinite(v))
            return -1;
        seconds = seconds * 60 + v;
    }
    return std::isfinite(seconds) ? seconds : -1;
}

bool AsxPlaylist::isAcceptedAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    if (QDir::isAbsolutePath(address))
        return true;
    static const QStringList schemes = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"),
        QStringLiteral("mmsh"), QStringLiteral("mmst"), QStringLiteral("rtsp"),
        QStringLiteral("rtmp"), QStringLiteral("file")};
    const QString scheme = QUrl(address).scheme().toLower();
    return schemes.contains(scheme);
}

std::optional<QList<AsxEntry>> AsxPlaylist::read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(f, path);
}

std::optional<QList<AsxEntry>> AsxPlaylist::parse(QIODevice& data, const QString& path)
{
    QXmlStreamReader xml(&data);

    QList<AsxEntry> entries;
    bool sawAsx = false;
    bool inEntry = false;
    AsxEntry current;
    bool haveRef = false;

    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (isNamed(xml, "asx")) {
                sawAsx = true;
            } else if (!sawAsx) {
                return std::nullopt;
            } else if (isNamed(xml, "entry")) {
                inEntry = true;
                current = AsxEntry{};
                haveRef = false;
            } else if (inEntry && isNamed(xml, "ref")) {
                if (!haveRef) {
                    current.href = resolve(attribute(xml, "href"), path);
                    haveRef = !current.href.isEmpty();
                }
            } else if (inEntry && isNamed(xml, "title")) {
                current.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else if (inEntry && isNamed(xml, "duration")) {
                current.durationSeconds = parseDuration(attribute(xml, "value"));
            } else if (inEntry && isNamed(xml, "param")) {
                if (attribute(xml, "name").compare(QLatin1String("ShowWhileBuffering"), Qt::CaseInsensitive) == 0)
                    current.showWhileBuffering =
                        attribute(xml, "value").trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (inEntry && isNamed(xml, "entry")) {
                inEntry = false;
                if (haveRef && isAcceptedAddress(current.href))
                    entries.append(current);
            }
        }
    }
    if (xml.hasError() || !sawAsx)
        return std::nullopt;
    return entries;
}
