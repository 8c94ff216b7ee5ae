// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/browser/CountryFlags.h"

#include "platform/ICountryData.h"
#include "player/browser/FlagPicture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The flag table's own countries show only by their table names and pictures.
const QStringList kTableCodes{QStringLiteral("de"), QStringLiteral("hu"), QStringLiteral("ru"), QStringLiteral("rs"),
                              QStringLiteral("gb"), QStringLiteral("us"), QStringLiteral("fr"), QStringLiteral("gr"),
                              QStringLiteral("it"), QStringLiteral("jp"), QStringLiteral("ca"), QStringLiteral("cz"),
                              QStringLiteral("es")};
constexpr int kMaxCountries = 512;
constexpr int kMaxNameLength = 80;

// The channel link is split at its first "-", so a list writes a blank for each dash.
QString linkForm(QString name)
{
    static const QRegularExpression dashes(QStringLiteral("[-\\x{2010}-\\x{2015}\\x{2212}]"));
    return name.replace(dashes, QStringLiteral(" ")).simplified();
}

bool isCode(const QString& code)
{
    return code.size() == 2 && code.at(0) >= u'a' && code.at(0) <= u'z' && code.at(1) >= u'a' && code.at(1) <= u'z';
}

}

void CountryFlags::loadNames()
{
    m_loaded = true;
    const std::optional<QByteArray> list = m_data.countryList();
    if (!list) return;
    const QJsonArray countries = QJsonDocument::fromJson(*list).object().value(QStringLiteral("3166-1")).toArray();
    int taken = 0;
    for (const QJsonValue& value : countries) {
        if (++taken > kMaxCountries) break;
        const QJsonObject entry = value.toObject();
        const QString code = entry.value(QStringLiteral("alpha_2")).toString().toLower();
        if (!isCode(code) || kTableCodes.contains(code)) continue;
        for (const char* key : {"name", "common_name"}) {
            const QString name = linkForm(entry.value(QLatin1String(key)).toString());
            if (!name.isEmpty() && name.size() <= kMaxNameLength) m_codes.insert(name, code);
        }
    }
}

QString CountryFlags::codeOf(const QString& country)
{
    if (country.isEmpty() || country.size() > kMaxNameLength) return QString();
    if (!m_loaded) loadNames();
    return m_codes.value(country);
}

QPixmap CountryFlags::flagFor(const QString& country)
{
    const QString code = codeOf(country);
    if (code.isEmpty()) return QPixmap();
    const auto known = m_pictures.constFind(code);
    if (known != m_pictures.constEnd()) return *known;
    QImage flag;
    if (const std::optional<QByteArray> png = m_data.flagPicture(code)) flag.loadFromData(*png, "PNG");
    const QPixmap picture = FlagPicture::framed(flag);
    m_pictures.insert(code, picture);
    return picture;
}
