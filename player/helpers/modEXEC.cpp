// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/helpers/modEXEC.h"

namespace modEXEC {

std::int32_t ShellOpen(IShell& shell, const QString& target, std::int16_t showMode)
{
    const int mode = (showMode < 0 || showMode > 6) ? 1 : showMode;
    return shell.shellExecute(target, mode);
}

} // namespace modEXEC
