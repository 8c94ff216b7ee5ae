// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/FixedFileInfo.h"
#include <QString>
#include <optional>

// Reads the version record a file carries (PE version resource or our ELF note).
class IFileVersionReader {
public:
    virtual ~IFileVersionReader() = default;
    virtual std::optional<FixedFileInfo> readFixedFileInfo(const QString& path) = 0;
};
