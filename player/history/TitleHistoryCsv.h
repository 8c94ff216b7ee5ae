// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/history/TitleEntry.h"

#include <QString>
#include <QStringList>

// The title history as comma-separated values: every cell quoted, and a cell that a
// spreadsheet would run as a formula made plain text.
namespace TitleHistoryCsv {
QString cell(const QString& text);
QString line(const QStringList& cells);      // ends in CR LF
QString header();
QString row(const TitleEntry& entry);
}
