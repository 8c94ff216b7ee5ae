// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/helpers/WriteResourceFile.h"

#include "common/WholeFile.h"

#include <QCoreApplication>

VBool WriteResourceFile(IResources& resources, const QString& type, std::int16_t number, const QString& path)
{
    const auto data = resources.load(type, number);
    if (!data) return vbFalse;
    if (path.isEmpty() || path.contains(QChar(0))) return vbFalse;
    // Byte by byte, with the window's events between; the file itself appears whole.
    QByteArray copy;
    copy.reserve(data->size());
    for (qsizetype i = 0; i < data->size(); ++i) {
        copy.append(data->at(i));
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    return WriteWholeFile(path, copy) ? vbTrue : vbFalse;
}
