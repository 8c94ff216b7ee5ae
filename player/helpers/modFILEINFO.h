// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include "platform/FixedFileInfo.h"
#include "platform/IFileVersionReader.h"
#include <QString>
#include <cstdint>

// File versions as text.
namespace modFILEINFO {

// "major.minor", or with fourParts -1 "major.minor.build.revision"; "Nepoznat" when
// the file does not exist; 0.0 (0.0.0.0) for a file without a version record.
QString FileVersionText(IFileVersionReader& reader, const QString& path, VBool fourParts);
FixedFileInfo ReadFixedFileInfo(IFileVersionReader& reader, const QString& path);   // all zero when unavailable
QString VersionPairText(std::uint32_t value);   // high 16 bits "." low 16 bits, unsigned

} // namespace modFILEINFO
