// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <cstdint>

// Colours of the host: &H00BBGGRR (red in the low byte). A value with the high bit
// set names a system colour by its index in the low byte.
using OleColor = std::uint32_t;

namespace OleColors {

inline constexpr OleColor kSystemBit = 0x80000000u;
inline constexpr OleColor kWindow = 0x80000005u;

inline constexpr OleColor fromRgb(int r, int g, int b)
{
    return static_cast<OleColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int red(OleColor c) { return static_cast<int>(c & 0xFF); }
inline constexpr int green(OleColor c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int blue(OleColor c) { return static_cast<int>((c >> 16) & 0xFF); }

inline QPalette::ColorRole systemRole(int index)
{
    switch (index) {
    case 5: return QPalette::Base;             // window background
    case 7: case 8: return QPalette::Text;     // menu text, window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;          // button face
    case 16: return QPalette::Dark;            // button shadow
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;           // 3D highlight
    case 21: return QPalette::Shadow;          // 3D dark shadow
    case 22: return QPalette::Midlight;        // 3D light
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::Window;
    }
}

// Opaque 0xffRRGGBB for drawing.
inline QRgb toRgb(OleColor c)
{
    if (c & kSystemBit) {
        if (!qGuiApp) return (c & 0xFF) == 5 ? qRgb(255, 255, 255) : qRgb(192, 192, 192);
        return QGuiApplication::palette().color(systemRole(static_cast<int>(c & 0xFF))).rgb() | 0xFF000000u;
    }
    return qRgb(red(c), green(c), blue(c));
}

} // namespace OleColors
