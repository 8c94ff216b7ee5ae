// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/RecordingName.h"

QString RecordingName::clean(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate())
            continue;   // half a character
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += QLatin1Char(' ');
            continue;
        default:
            break;
        }
        out += c == QLatin1Char('/') ? QLatin1Char('-') : c;
    }
    out = out.simplified();
    qsizetype dots = 0;
    while (dots < out.size() && (out[dots] == QLatin1Char('.') || out[dots].isSpace()))
        ++dots;
    return out.mid(dots);
}

QString RecordingName::cut(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int size = static_cast<int>(text.mid(end, step).toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += step;
    }
    return text.left(end).trimmed();
}

QString RecordingName::safe(const QString& text, const QString& ending, const QString& fallback)
{
    // Room for a clash number: " (99999)".
    const int room = kMaxBytes - static_cast<int>(ending.toUtf8().size()) - 8;
    QString name = cut(clean(text), room);
    if (name.isEmpty())
        name = cut(clean(fallback), room);
    return name + ending;
}

QString RecordingName::unused(const QString& name, const QString& ending,
                              const std::function<bool(const QString&)>& taken)
{
    const QString stem = name.endsWith(ending) ? name.chopped(ending.size()) : name;
    QString candidate = stem + ending;
    for (int n = 2; taken(candidate) && n < 100000; ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ending);
    return candidate;
}

std::pair<QString, QString> RecordingName::artistAndTitle(const QString& streamTitle)
{
    const QString text = streamTitle.simplified();
    const qsizetype dash = text.indexOf(QLatin1String(" - "));
    if (dash <= 0)
        return {QString(), text};
    return {text.left(dash).trimmed(), text.mid(dash + 3).trimmed()};
}
