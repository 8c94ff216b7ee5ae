// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/SystemCountryData.h"

#include <QFile>

namespace {

std::optional<QByteArray> readBounded(const QString& path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit) return std::nullopt;
    QByteArray data = f.read(limit + 1);
    if (data.size() > limit) return std::nullopt;
    return data;
}

bool isCode(const QString& code)
{
    return code.size() == 2 && code.at(0) >= u'a' && code.at(0) <= u'z' && code.at(1) >= u'a' && code.at(1) <= u'z';
}

}

std::optional<QByteArray> SystemCountryData::countryList() { return readBounded(m_listFile, 1 << 20); }

std::optional<QByteArray> SystemCountryData::flagPicture(const QString& code)
{
    // Only a code names a file here; nothing else becomes part of the path.
    if (!isCode(code)) return std::nullopt;
    return readBounded(m_flagFolder + u'/' + code + QStringLiteral(".png"), 256 << 10);
}
