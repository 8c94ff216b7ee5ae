// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleHistoryModel.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlRecord>

namespace {
// Where each column's value sits in TitleHistoryStore::select()'s record.
constexpr int kField[TitleHistoryModel::ColumnCount] = {5, 1, 2, 3, 6, 4};
}

int TitleHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TitleHistoryModel::heardText(qint64 seconds)
{
    if (seconds <= 0) return QString();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QVariant TitleHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= ColumnCount) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // The query's own column, past the ones shown.
    const QVariant value = QSqlQueryModel::data(createIndex(index.row(), kField[index.column()]), Qt::DisplayRole);
    switch (index.column()) {
    case Started:
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(value.toLongLong()).toLocalTime(), QLocale::ShortFormat);
    case Heard:
        return heardText(value.toLongLong());
    default:
        return value.toString();
    }
}

QVariant TitleHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    static const char* const names[ColumnCount] = {"Started", "Title", "Channel", "Country", "Heard", "Address"};
    return QString::fromLatin1(names[section]);
}

QStringList TitleHistoryModel::rowTexts(int row) const
{
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c) cells << data(index(row, c)).toString();
    return cells;
}
