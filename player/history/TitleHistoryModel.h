// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSqlQueryModel>

// The rows of the history window: when, title, channel, country, how long, address.
class TitleHistoryModel : public QSqlQueryModel {
    Q_OBJECT
public:
    enum Column { Started, Title, Channel, Country, Heard, Address, ColumnCount };
    using QSqlQueryModel::QSqlQueryModel;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The row as the user sees it, its cells in the order of the columns.
    QStringList rowTexts(int row) const;
    static QString heardText(qint64 seconds);
};
