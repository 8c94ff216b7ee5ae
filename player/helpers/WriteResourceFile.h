// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include "platform/IResources.h"
#include <QString>
#include <cstdint>

// Copies the executable's resource of the given type and number into a file, letting
// pending window events run after every byte. -1 when the whole resource was written,
// 0 on any failure (the file is then left as it was). The file is replaced whole, and a
// symbolic link at the path is replaced, not followed.
VBool WriteResourceFile(IResources& resources, const QString& type, std::int16_t number, const QString& path);
