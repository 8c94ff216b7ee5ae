// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/UrlHistory.h"

#include "common/WholeFile.h"

#include "player/dialogs/ComboList.h"
#include "common/FieldReader.h"
#include "player/helpers/modPATH.h"

#include <QComboBox>
#include <QFile>

namespace UrlHistory {

QString FilePath(ISystemPaths& paths)
{
    return modPATH::UserFilePath(paths, QStringLiteral("Velmoria.his"));
}

QStringList Read(const QString& path)
{
    QStringList entries;
    if (modPATH::FileExists(path) != vbTrue)
        return entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    FieldReader reader(file.readAll());
    while (!reader.atEnd()) {
        const std::optional<QString> field = reader.next(false);
        if (!field || field->isEmpty())
            break;
        entries.append(*field);
    }
    return entries;
}

bool ReadsBackWhole(const QString& entry)
{
    // A marker line after the entry shows whether its reading stops where it should.
    FieldReader reader(entry.toUtf8() + "\r\n\x01");
    QStringList fields;
    while (std::optional<QString> field = reader.next(false)) {
        if (field->isEmpty())
            return false;
        fields.append(*field);
    }
    return fields.size() >= 2 && fields.last() == QStringLiteral("\x01");
}

bool Write(const QString& path, const QStringList& entries)
{
    QByteArray data;
    for (const QString& entry : entries) {
        if (ReadsBackWhole(entry))
            data += entry.toUtf8() + "\r\n";
    }
    return WriteWholeFile(path, data);
}

void HistoryLoad(QComboBox& combo, const QString& path)
{
    const QStringList entries = Read(path);
    if (!entries.isEmpty())
        SetComboEntries(combo, ComboEntries(combo) + entries);
}

void HistorySave(const QComboBox& combo, const QString& path)
{
    Write(path, ComboEntries(combo));
}

} // namespace UrlHistory
