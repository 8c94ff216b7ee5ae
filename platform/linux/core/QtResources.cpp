#include "QtResources.h"

#include <QFile>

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
    for (const char* suffix : {".png", ".svg", ".ico", ""}) {
        const QString path = QStringLiteral(":/icons/") + name + QLatin1String(suffix);
        if (QFile::exists(path)) {
            QIcon icon(path);
            if (!icon.isNull()) return icon;
        }
    }
    return QIcon();
}
