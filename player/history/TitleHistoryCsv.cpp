// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleHistoryCsv.h"

#include <QDateTime>

namespace TitleHistoryCsv {

QString cell(const QString& text)
{
    QString value = text;
    // = + - @ (and a tab or CR before them) start a formula in common spreadsheets.
    if (!value.isEmpty()) {
        const QChar first = value.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            value.prepend(u'\'');
    }
    value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString line(const QStringList& cells)
{
    QStringList quoted;
    quoted.reserve(cells.size());
    for (const QString& c : cells) quoted << cell(c);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString header()
{
    return line({QStringLiteral("Started"), QStringLiteral("Title"), QStringLiteral("Channel"), QStringLiteral("Country"),
                 QStringLiteral("Address"), QStringLiteral("Heard (s)")});
}

QString row(const TitleEntry& e)
{
    const QString started = QDateTime::fromMSecsSinceEpoch(e.startedMs).toLocalTime().toString(Qt::ISODate);
    return line({started, e.title, e.channel, e.country, e.address, QString::number(e.heardSeconds)});
}

}
