// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/StationText.h"
#include "listserver/server/IsoCountries.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace StationText {

QString refusal(const QString& address)
{
    if (address.isEmpty()) return QStringLiteral("no address");
    if (address.size() > 2048) return QStringLiteral("address longer than 2048 characters");
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QStringLiteral("control character in the address");
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return QStringLiteral("not a valid address");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("only http and https addresses are listed");
    if (url.host().isEmpty()) return QStringLiteral("address without a host");
    return QString();
}

QString normalAddress(const QString& address)
{
    return QString::fromLatin1(QUrl(address, QUrl::StrictMode).toEncoded());
}

QString oneLine(const QString& text, int max)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        const bool space = c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        if (space) { blank = !out.isEmpty(); continue; }
        if (blank) out += u' ';
        blank = false;
        out += c;
        if (out.size() >= max) break;
    }
    return out;
}

QString countryName(const QString& text)
{
    // The flag table's spelling for its countries, from the usual names and ISO codes.
    static const QHash<QString, QString> known = {
        {"de", "Germany"}, {"germany", "Germany"}, {"deutschland", "Germany"},
        {"hu", "Hungary"}, {"hungary", "Hungary"},
        {"ru", "Russia"}, {"russia", "Russia"}, {"russian federation", "Russia"},
        {"rs", "Serbia"}, {"serbia", "Serbia"},
        {"gb", "UK"}, {"uk", "UK"}, {"united kingdom", "UK"}, {"great britain", "UK"},
        {"the united kingdom of great britain and northern ireland", "UK"},
        {"us", "USA"}, {"usa", "USA"}, {"united states", "USA"}, {"united states of america", "USA"},
        {"the united states of america", "USA"},
        {"fr", "France"}, {"france", "France"},
        {"gr", "Greece"}, {"greece", "Greece"},
        {"it", "Italy"}, {"italy", "Italy"},
        {"jp", "Japan"}, {"japan", "Japan"},
        {"ca", "Canada"}, {"canada", "Canada"},
        {"cz", "Czech"}, {"czech", "Czech"}, {"czechia", "Czech"}, {"czech republic", "Czech"},
        {"es", "Spain"}, {"spain", "Spain"},
    };
    QString line = oneLine(text, 40);
    // The player splits the link text at its first "-": a country never holds one.
    static const QRegularExpression dashes(QStringLiteral("[-\\x{2010}-\\x{2015}\\x{2212}]"));
    line.replace(dashes, QStringLiteral(" "));
    line = oneLine(line, 40);
    if (line.isEmpty()) return kUnknownCountry;
    const auto it = known.constFind(line.toLower());
    if (it != known.constEnd()) return *it;
    // Any other country by its code or one of its names, as the player's flags know it.
    const QString iso = IsoCountries::linkName(oneLine(text, 100));
    return iso.isEmpty() ? line : iso;
}

QString tagList(const QString& text)
{
    QStringList tags;
    for (const QString& part : text.split(u',')) {
        const QString tag = oneLine(part, 40).toLower();
        if (!tag.isEmpty() && !tags.contains(tag)) tags << tag;
        if (tags.size() == 10) break;
    }
    return tags.join(u',');
}

QString codecOf(const QString& address)
{
    const QString path = QUrl(address).path().toLower();
    if (path.endsWith(QLatin1String(".mp3"))) return QStringLiteral("MP3");
    if (path.endsWith(QLatin1String(".ogg")) || path.endsWith(QLatin1String(".oga"))) return QStringLiteral("OGG");
    if (path.endsWith(QLatin1String(".aac")) || path.endsWith(QLatin1String(".aacp"))) return QStringLiteral("AAC");
    if (path.endsWith(QLatin1String(".opus"))) return QStringLiteral("OPUS");
    if (path.endsWith(QLatin1String(".m3u8"))) return QStringLiteral("HLS");
    return QString();
}

QString slugOf(const QString& name)
{
    QString slug;
    for (const QChar c : name.normalized(QString::NormalizationForm_KD).toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) slug += c;
        else if (c.isLetterOrNumber() || c.isSpace() || c.isPunct() || c.isSymbol())
            if (!slug.isEmpty() && !slug.endsWith(u'-')) slug += u'-';
        if (slug.size() >= 48) break;
    }
    while (slug.endsWith(u'-')) slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("station") : slug;
}

} // namespace StationText
