// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/QtResources.h"

#include <QFile>
#include <QSize>

std::optional<QByteArray> QtResources::load(const QString& type, int number)
{
    if (type.isEmpty() || type.contains(u'/') || type.contains(u'.')) return std::nullopt;
    QFile f(QStringLiteral(":/res/%1/%2").arg(type).arg(number));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

QIcon QtResources::icon(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/')) return QIcon();
    const QString base = QStringLiteral(":/icons/") + name;
    QIcon icon;
    for (const char* suffix : {".png", ".svg", ".ico", ""}) {
        const QString path = base + QLatin1String(suffix);
        if (QFile::exists(path)) {
            icon = QIcon(path);
            if (!icon.isNull()) break;
        }
    }
    // Drawn sizes beside it ("AAA-16.png", ...): each window size takes the nearest one.
    for (int size : {16, 20, 24, 32, 48, 64, 128, 256}) {
        const QString path = base + u'-' + QString::number(size) + QStringLiteral(".png");
        if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
    }
    return icon;
}
