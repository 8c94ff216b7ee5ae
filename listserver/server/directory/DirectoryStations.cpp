// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/directory/DirectoryStations.h"

#include "listserver/server/StationText.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

namespace DirectoryStations {

namespace {

bool publicAddress(const QHostAddress& address)
{
    QHostAddress a = address;
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped) a = QHostAddress(v4);  // ::ffff:10.0.0.1 is 10.0.0.1
    if (a.isLoopback() || a.isLinkLocal() || a.isSiteLocal() || a.isUniqueLocalUnicast() || a.isMulticast()
        || a.isBroadcast() || a.isNull())
        return false;
    static const char* const kClosed[] = {
        "0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16", "172.16.0.0/12",
        "192.168.0.0/16", "192.0.0.0/24", "198.18.0.0/15", "224.0.0.0/3", "::/128", "::1/128",
        "fc00::/7", "fe80::/10", "fec0::/10", "64:ff9b:1::/48",
    };
    for (const char* net : kClosed)
        if (a.isInSubnet(QHostAddress::parseSubnet(QLatin1String(net)))) return false;
    return true;
}

// A name that only a local resolver knows: no dot, a local suffix, or a last label of
// digits (numeric forms of an address such as 2130706433 or 127.1).
bool publicName(const QString& host)
{
    const QString h = host.toLower();
    if (!h.contains(u'.')) return false;
    static const char* const kLocal[] = {".localhost", ".local", ".localdomain", ".internal", ".lan", ".home",
                                         ".home.arpa", ".intranet", ".corp", ".private", ".test", ".invalid",
                                         ".example", ".onion", ".arpa"};
    for (const char* suffix : kLocal)
        if (h.endsWith(QLatin1String(suffix))) return false;
    const QString last = h.section(u'.', -1);
    static const QRegularExpression numeric(QStringLiteral("^(0x[0-9a-f]*|[0-9]+)$"));
    return !last.isEmpty() && !numeric.match(last).hasMatch();
}

QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble());
    return QString();
}

} // namespace

QString refusal(const QString& address)
{
    const QString plain = StationText::refusal(address);
    if (!plain.isEmpty()) return plain;
    QString host = QUrl(address, QUrl::StrictMode).host();
    if (host.startsWith(u'[')) host = host.mid(1, host.size() - 2);
    QHostAddress ip;
    if (ip.setAddress(host)) return publicAddress(ip) ? QString() : QStringLiteral("address on a private, local or loopback network");
    return publicName(host) ? QString() : QStringLiteral("host name that is not a public DNS name");
}

QString countryOfCode(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Z]{2}$"));
    if (!twoLetters.match(c).hasMatch()) return StationText::kUnknownCountry;
    const QLocale::Territory territory = QLocale::codeToTerritory(c);
    if (territory == QLocale::AnyTerritory) return StationText::kUnknownCountry;
    // The flag table's fourteen by their codes, every other by its English name.
    const QString flagName = StationText::countryName(c);
    if (flagName != c) return flagName;
    QString name = QLocale::territoryToString(territory);
    name.replace(u'&', QStringLiteral("and"));
    return StationText::countryName(name);
}

Page read(const QByteArray& json)
{
    Page page;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        page.error = QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        return page;
    }
    if (!doc.isArray()) {
        page.error = QStringLiteral("not a list of stations");
        return page;
    }
    const QJsonArray list = doc.array();
    page.ok = true;
    page.total = int(list.size());
    static const QRegularExpression uuidForm(QStringLiteral("^[0-9a-fA-F-]{8,64}$"));
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        const QString uuid = text(o, "stationuuid").toLower();
        if (!uuidForm.match(uuid).hasMatch()) {
            page.refused << QStringLiteral("an entry without a station id");
            continue;
        }
        Station s;
        s.name = StationText::oneLine(text(o, "name"), 120);
        if (s.name.isEmpty()) {
            page.refused << QStringLiteral("%1: no name").arg(uuid);
            continue;
        }
        // Both the given address and the one the directory resolved it to must pass: the
        // resolved one is played, the given one when there is none.
        const QString given = text(o, "url");
        const QString resolved = text(o, "url_resolved");
        const QString address = resolved.isEmpty() ? given : resolved;
        QString why = refusal(address);
        if (why.isEmpty() && !given.isEmpty()) why = refusal(given);
        if (!why.isEmpty()) {
            page.refused << QStringLiteral("%1: %2").arg(uuid, why);
            continue;
        }
        s.streamUrl = StationText::normalAddress(address);
        s.country = countryOfCode(text(o, "countrycode"));
        s.tags = StationText::tagList(text(o, "tags"));
        s.codec = StationText::oneLine(text(o, "codec"), 12).toUpper();
        if (s.codec == QLatin1String("UNKNOWN")) s.codec.clear();
        const int bitrate = o.value(QLatin1String("bitrate")).toInt();
        s.bitrate = bitrate > 0 && bitrate <= 100000 ? bitrate : 0;
        const QString home = text(o, "homepage");
        if (StationText::refusal(home).isEmpty()) s.homepage = StationText::normalAddress(home);
        s.source = QStringLiteral("directory");
        const QString change = StationText::oneLine(text(o, "changeuuid"), 64);
        page.entries.append({uuid, change, s});
    }
    return page;
}

} // namespace DirectoryStations
