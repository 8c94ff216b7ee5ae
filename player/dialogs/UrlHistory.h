// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

class QComboBox;
class ISystemPaths;

// The address history file "Velmoria.his": one entry a line, oldest first.
namespace UrlHistory {

QString FilePath(ISystemPaths& paths);

// The entries as the sequential reader takes them: up to the first empty field, a
// comma splitting an entry. No file, or one that cannot be read, gives what was read.
QStringList Read(const QString& path);

// Replaces the file with the entries, CR LF after each; the old file stays whole when
// the new one cannot be written. An entry that would not read back as itself alone
// (it would end the reading or run into the next line) is left out.
bool Write(const QString& path, const QStringList& entries);

// True when the entry, written as one line, reads back without an empty field and
// without taking anything of the lines after it.
bool ReadsBackWhole(const QString& entry);

void HistoryLoad(QComboBox& combo, const QString& path);
void HistorySave(const QComboBox& combo, const QString& path);

} // namespace UrlHistory
