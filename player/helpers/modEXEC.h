// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IShell.h"
#include <QString>
#include <cstdint>

// Opening a document, web or mail address with the desktop's default handler.
namespace modEXEC {

// Show modes outside 0..6 become 1 (normal window). Returns the shell's answer
// (above 32 on success); callers ignore it.
std::int32_t ShellOpen(IShell& shell, const QString& target, std::int16_t showMode);

} // namespace modEXEC
