// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

#include "common/RoundHalfEven.h"

// Layout units of the host windows: 1/1440 inch. At 96 dots per inch a pixel is 15 of them.
namespace Twips {

inline constexpr double kPerInch = 1440.0;

inline double perPixel(double dotsPerInch)
{
    return dotsPerInch > 0.0 ? kPerInch / dotsPerInch : 15.0;
}

inline double perPixelX(const QWidget* w) { return perPixel(w ? w->logicalDpiX() : 96.0); }
inline double perPixelY(const QWidget* w) { return perPixel(w ? w->logicalDpiY() : 96.0); }

inline double fromPixels(double pixels, double unitsPerPixel) { return pixels * unitsPerPixel; }
inline double toPixels(double twips, double unitsPerPixel) { return twips / unitsPerPixel; }

// Placement of a control: whole pixels, halves to even.
inline int toWholePixels(double twips, double unitsPerPixel)
{
    return RoundToInt32(toPixels(twips, unitsPerPixel));
}

} // namespace Twips
