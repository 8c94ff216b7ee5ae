// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IFileVersionReader.h"

// Reads the fixed version record of a file: the version note our build stamps into ELF
// files (section ".note.velmoria.version", note "Velmoria"), or the RT_VERSION resource
// of a PE file. Every size and offset in the file is checked before it is used; no more
// than 64000 bytes of version data are read.
class LinuxFileVersionReader : public IFileVersionReader {
public:
    std::optional<FixedFileInfo> readFixedFileInfo(const QString& path) override;

    static constexpr std::uint32_t signature = 0xFEEF04BDu;
    static constexpr qint64 maxVersionData = 64000;
};
