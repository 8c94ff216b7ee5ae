// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/PropertyBag.h"

#include <QByteArray>
#include <QImage>
#include <limits>

#include "common/Booleans.h"

qsizetype PropertyBag::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool PropertyBag::contains(const QString& name) const { return indexOf(name) >= 0; }

QVariant PropertyBag::value(const QString& name, const QVariant& defaultValue) const
{
    const qsizetype i = indexOf(name);
    return i >= 0 ? m_entries[i].value : defaultValue;
}

void PropertyBag::set(const QString& name, const QVariant& value)
{
    const qsizetype i = indexOf(name);
    if (i >= 0) m_entries[i].value = value;
    else m_entries.append({name.toLower(), value});
}

void PropertyBag::remove(const QString& name)
{
    const qsizetype i = indexOf(name);
    if (i >= 0) m_entries.removeAt(i);
}

std::int32_t PropertyBag::readInt(const QString& name, std::int32_t defaultValue) const
{
    const QVariant v = value(name);
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok) {
        const double d = v.toDouble(&ok);
        if (!ok || d != d) return defaultValue;
        if (d >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
        if (d <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(d);
    }
    if (n > std::numeric_limits<std::int32_t>::max() || n < std::numeric_limits<std::int32_t>::min())
        return defaultValue;
    return static_cast<std::int32_t>(n);
}

bool PropertyBag::readBool(const QString& name, bool defaultValue) const
{
    const QVariant v = value(name);
    if (!v.isValid()) return defaultValue;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok) return n != 0;
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return defaultValue;
}

float PropertyBag::readFloat(const QString& name, float defaultValue) const
{
    bool ok = false;
    const double d = value(name).toDouble(&ok);
    if (!ok || d != d) return defaultValue;
    return static_cast<float>(d);
}

OleColor PropertyBag::readColor(const QString& name, OleColor defaultValue) const
{
    bool ok = false;
    const qlonglong n = value(name).toLongLong(&ok);
    if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::uint32_t>::max())
        return defaultValue;
    return static_cast<OleColor>(n & 0xFFFFFFFFLL);
}

QPixmap PropertyBag::readPicture(const QString& name) const
{
    const QVariant v = value(name);
    switch (v.typeId()) {
    case QMetaType::QPixmap: return v.value<QPixmap>();
    case QMetaType::QImage: return QPixmap::fromImage(v.value<QImage>());
    case QMetaType::QByteArray: {
        QPixmap p;
        if (!p.loadFromData(v.toByteArray())) return {};
        return p;
    }
    case QMetaType::QString: {
        QPixmap p;
        if (!p.load(v.toString())) return {};
        return p;
    }
    default: return {};
    }
}

void PropertyBag::writeInt(const QString& name, std::int32_t value, std::int32_t defaultValue)
{
    if (value == defaultValue) remove(name);
    else set(name, QVariant::fromValue(value));
}

void PropertyBag::writeBool(const QString& name, bool value, bool defaultValue)
{
    if (value == defaultValue) remove(name);
    else set(name, QVariant::fromValue(toVBool(value)));
}

void PropertyBag::writeFloat(const QString& name, float value, float defaultValue)
{
    if (value == defaultValue) remove(name);
    else set(name, QVariant::fromValue(value));
}

void PropertyBag::writeColor(const QString& name, OleColor value, OleColor defaultValue)
{
    if (value == defaultValue) remove(name);
    else set(name, QVariant::fromValue(value));
}

void PropertyBag::writePicture(const QString& name, const QPixmap& picture)
{
    if (picture.isNull()) remove(name);
    else set(name, QVariant::fromValue(picture));
}
