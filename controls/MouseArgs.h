// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <Qt>

// The host's encoding of mouse event arguments: buttons 1 left, 2 right, 4 middle;
// shift keys 1 Shift, 2 Ctrl, 4 Alt.
namespace MouseArgs {

inline short buttonCode(Qt::MouseButtons b)
{
    short code = 0;
    if (b & Qt::LeftButton) code |= 1;
    if (b & Qt::RightButton) code |= 2;
    if (b & Qt::MiddleButton) code |= 4;
    return code;
}

inline short shiftCode(Qt::KeyboardModifiers m)
{
    short code = 0;
    if (m & Qt::ShiftModifier) code |= 1;
    if (m & Qt::ControlModifier) code |= 2;
    if (m & Qt::AltModifier) code |= 4;
    return code;
}

} // namespace MouseArgs
