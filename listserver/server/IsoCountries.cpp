// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/IsoCountries.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace IsoCountries {
namespace {

const QString kListFile = QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json");

// Each dash becomes a blank: the player splits a channel link at its first "-".
QString withoutDashes(QString text)
{
    static const QRegularExpression dashes(QStringLiteral("[-\\x{2010}-\\x{2015}\\x{2212}]"));
    return text.replace(dashes, QStringLiteral(" ")).simplified();
}

QString key(const QString& text)
{
    QString k = withoutDashes(text).toLower();
    if (k.startsWith(QLatin1String("the "))) k.remove(0, 4);
    return k;
}

QHash<QString, QString> load()
{
    static const QHash<QString, QString> table = {
        {"DE", "Germany"}, {"HU", "Hungary"}, {"RU", "Russia"}, {"RS", "Serbia"}, {"GB", "UK"},
        {"US", "USA"},     {"FR", "France"},  {"GR", "Greece"}, {"IT", "Italy"},  {"JP", "Japan"},
        {"CA", "Canada"},  {"CZ", "Czech"},   {"ES", "Spain"}};
    QHash<QString, QString> names;
    QFile file(kListFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) return names;
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("3166-1")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject e = value.toObject();
        const QString code = e.value(QStringLiteral("alpha_2")).toString();
        const QString common = e.value(QStringLiteral("common_name")).toString();
        const QString link = table.value(code, withoutDashes(common.isEmpty() ? e.value(QStringLiteral("name")).toString() : common));
        if (code.size() != 2 || link.isEmpty()) continue;
        for (const char* field : {"alpha_2", "alpha_3", "name", "common_name", "official_name"}) {
            const QString k = key(e.value(QLatin1String(field)).toString());
            if (!k.isEmpty()) names.insert(k, link);
        }
    }
    return names;
}

}

QString linkName(const QString& text)
{
    static const QHash<QString, QString> names = load();
    if (text.size() > 100) return QString();
    return names.value(key(text));
}

}
