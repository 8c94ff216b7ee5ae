// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/helpers/WriteResourceFile.h"

#include <QCoreApplication>
#include <QFile>

VBool WriteResourceFile(IResources& resources, const QString& type, std::int16_t number, const QString& path)
{
    const auto data = resources.load(type, number);
    if (!data) return vbFalse;
    if (path.isEmpty() || path.contains(QChar(0))) return vbFalse;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return vbFalse;
    for (qsizetype i = 0; i < data->size(); ++i) {
        if (file.write(data->constData() + i, 1) != 1) return vbFalse;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    if (!file.flush()) return vbFalse;
    file.close();
    return file.error() == QFileDevice::NoError ? vbTrue : vbFalse;
}
