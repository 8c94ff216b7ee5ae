// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/PlaylistReader.h"

#include "listserver/server/StationText.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace PlaylistReader {

namespace {

// Adds one entry when its address may be listed, else notes the refusal.
void take(Result& r, const QString& where, QString name, const QString& address,
          const QString& country = {}, const QString& tags = {}, const QString& homepage = {})
{
    const QString trimmed = address.trimmed();
    const QString why = StationText::refusal(trimmed);
    if (!why.isEmpty()) {
        r.refused << where + QStringLiteral(": ") + why;
        return;
    }
    Entry e;
    e.address = StationText::normalAddress(trimmed);
    e.name = StationText::oneLine(name);
    if (e.name.isEmpty()) e.name = StationText::oneLine(QUrl(e.address).host());
    e.country = country;
    e.tags = StationText::tagList(tags);
    if (!homepage.isEmpty() && StationText::refusal(homepage.trimmed()).isEmpty())
        e.homepage = StationText::normalAddress(homepage.trimmed());
    r.entries << e;
}

QRegularExpression attributePattern(const QString& key)
{
    return QRegularExpression(QStringLiteral("(?:^|\\s)") + key + QStringLiteral("=\"([^\"]*)\""));
}

QString attribute(const QString& extinf, const QRegularExpression& re)
{
    const auto m = re.match(extinf);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The name of an #EXTINF line: after the first comma outside quotes.
QString extinfName(const QString& info)
{
    bool quoted = false;
    for (qsizetype i = 0; i < info.size(); ++i) {
        if (info[i] == u'"') quoted = !quoted;
        else if (info[i] == u',' && !quoted) return info.mid(i + 1);
    }
    return QString();
}

Result readM3u(const QStringList& lines)
{
    // Compiled once: a big playlist has an #EXTINF line for each of its stations.
    static const QRegularExpression country = attributePattern(QStringLiteral("tvg-country"));
    static const QRegularExpression group = attributePattern(QStringLiteral("group-title"));
    Result r;
    QString info;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith(u'#')) {
            if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) info = line.mid(8);
            continue;
        }
        take(r, QStringLiteral("line %1").arg(i + 1), extinfName(info), lines[i],
             attribute(info, country), attribute(info, group));
        info.clear();
    }
    return r;
}

Result readPls(const QStringList& lines)
{
    Result r;
    QMap<int, QString> files;
    QHash<int, QString> titles;
    QHash<int, int> lineOf;
    const QRegularExpression re(QStringLiteral("^(File|Title)(\\d{1,6})=(.*)$"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = re.match(lines[i]);
        if (!m.hasMatch()) continue;
        const int n = m.captured(2).toInt();
        if (m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
            files.insert(n, m.captured(3));
            lineOf.insert(n, i + 1);
        } else {
            titles.insert(n, m.captured(3));
        }
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        take(r, QStringLiteral("line %1").arg(lineOf.value(it.key())), titles.value(it.key()), it.value());
    return r;
}

Result readXspf(const QString& text)
{
    Result r;
    QXmlStreamReader xml(text);
    int track = 0;
    QString location, title, info, annotation;
    bool inTrack = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("track")) {
                inTrack = true;
                ++track;
                location.clear(); title.clear(); info.clear(); annotation.clear();
            } else if (inTrack && name == QLatin1String("location") && location.isEmpty()) {
                location = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (inTrack && name == QLatin1String("title")) {
                title = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (inTrack && name == QLatin1String("info")) {
                info = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (inTrack && name == QLatin1String("annotation")) {
                annotation = xml.readElementText(QXmlStreamReader::SkipChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("track")) {
            inTrack = false;
            take(r, QStringLiteral("entry %1").arg(track), title.isEmpty() ? annotation : title, location, {}, {}, info);
        }
    }
    if (xml.hasError()) {
        Result bad;
        bad.error = QStringLiteral("not a well-formed XSPF playlist (line %1: %2)")
                        .arg(xml.lineNumber()).arg(xml.errorString());
        return bad;
    }
    return r;
}

} // namespace

Result read(const QByteArray& data)
{
    Result bad;
    if (data.size() > kMaxBytes) {
        bad.error = QStringLiteral("the playlist is larger than %1 MB").arg(kMaxBytes / (1024 * 1024));
        return bad;
    }
    if (data.contains('\0')) {
        bad.error = QStringLiteral("not a playlist (binary data)");
        return bad;
    }
    if (data.count('\n') >= kMaxLines) {
        bad.error = QStringLiteral("the playlist has more than %1 lines").arg(kMaxLines);
        return bad;
    }
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xfeff))) text.remove(0, 1);
    const QString head = text.left(512).trimmed();
    Result r;
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    if (head.startsWith(QLatin1String("[playlist]"), Qt::CaseInsensitive)) r = readPls(lines);
    else if (head.startsWith(u'<')) r = readXspf(text);
    else if (head.startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive) || head.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
             || head.startsWith(u'#')) r = readM3u(lines);
    else {
        bad.error = QStringLiteral("not a playlist (neither M3U, PLS nor XSPF)");
        return bad;
    }
    if (r.error.isEmpty() && r.entries.isEmpty() && r.refused.isEmpty())
        r.error = QStringLiteral("the playlist holds no station");
    return r;
}

} // namespace PlaylistReader
