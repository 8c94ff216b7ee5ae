// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/helpers/modFILEINFO.h"
#include "player/helpers/modPATH.h"

namespace modFILEINFO {

QString FileVersionText(IFileVersionReader& reader, const QString& path, VBool fourParts)
{
    if (!modPATH::FileExists(path)) return QStringLiteral("Nepoznat");
    // The path keeps its case: names differ by case on this file system.
    const FixedFileInfo info = ReadFixedFileInfo(reader, path);
    if (fourParts == vbTrue)
        return VersionPairText(info.dwFileVersionMS) + u'.' + VersionPairText(info.dwFileVersionLS);
    return VersionPairText(info.dwFileVersionMS);
}

FixedFileInfo ReadFixedFileInfo(IFileVersionReader& reader, const QString& path)
{
    if (auto info = reader.readFixedFileInfo(path)) return *info;
    return FixedFileInfo{};
}

QString VersionPairText(std::uint32_t value)
{
    return QString::number(value >> 16) + u'.' + QString::number(value & 0xFFFFu);
}

} // namespace modFILEINFO
