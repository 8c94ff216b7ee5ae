// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IFileVersionReader.h"
#include <QMap>
#include <QStringList>

// Version records by path; unlisted paths have none.
class FakeFileVersionReader : public IFileVersionReader {
public:
    QMap<QString, FixedFileInfo> records;
    QStringList asked;

    static FixedFileInfo version(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision)
    {
        FixedFileInfo info;
        info.dwSignature = 0xFEEF04BDu;
        info.dwStrucVersion = 0x10000u;
        info.dwFileVersionMS = (std::uint32_t(major) << 16) | minor;
        info.dwFileVersionLS = (std::uint32_t(build) << 16) | revision;
        info.dwProductVersionMS = info.dwFileVersionMS;
        info.dwProductVersionLS = info.dwFileVersionLS;
        return info;
    }

    std::optional<FixedFileInfo> readFixedFileInfo(const QString& path) override
    {
        asked << path;
        if (!records.contains(path)) return std::nullopt;
        return records.value(path);
    }
};
