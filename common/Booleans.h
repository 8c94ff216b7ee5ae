// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// Observable Booleans keep the values 0 and -1 where they are stored or compared.
using VBool = std::int16_t;
inline constexpr VBool vbTrue = -1;
inline constexpr VBool vbFalse = 0;
inline constexpr VBool toVBool(bool b) { return b ? vbTrue : vbFalse; }
