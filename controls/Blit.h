// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>
#include <cwchar>

// Plain block copies between 32-bit images, the way the controls draw: nothing is
// scaled or blended, rectangles are cut at the edges of both images.

namespace BlitDetail {
static_assert(sizeof(wchar_t) == sizeof(quint32), "wmemset fills 32-bit pixels");
inline void fillPixels(quint32* out, quint32 colour, int n)
{
    std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(colour), static_cast<size_t>(n));
}
inline quint32* row(uchar* bits, qsizetype bytesPerLine, int y, int x)
{
    return reinterpret_cast<quint32*>(bits + y * bytesPerLine) + x;
}
inline const quint32* row(const uchar* bits, qsizetype bytesPerLine, int y, int x)
{
    return reinterpret_cast<const quint32*>(bits + y * bytesPerLine) + x;
}
} // namespace BlitDetail

// The part of the source rectangle that lies inside the source goes to the same
// offset from `to`; a rectangle of no width copies nothing.
inline void blit(QImage& dst, QPoint to, const QImage& src, QRect from)
{
    QRect s = from.intersected(src.rect());
    if (s.isEmpty()) return;
    const QPoint d = to + (s.topLeft() - from.topLeft());
    const QRect target = QRect(d, s.size()).intersected(dst.rect());
    if (target.isEmpty()) return;
    s.translate(target.topLeft() - d);
    uchar* out = dst.bits();
    const uchar* in = src.constBits();
    const qsizetype outLine = dst.bytesPerLine(), inLine = src.bytesPerLine();
    for (int y = 0; y < target.height(); ++y)
        std::memcpy(BlitDetail::row(out, outLine, target.y() + y, target.x()),
                    BlitDetail::row(in, inLine, s.y() + y, s.x()),
                    sizeof(quint32) * static_cast<size_t>(target.width()));
}

// A one-pixel-wide strip stretched over the columns [x, x + w): each row of the
// strip fills its row of the destination.
inline void stretchColumnStrip(QImage& dst, int x, int w, const QImage& strip)
{
    const int x0 = std::max(0, x), x1 = std::min(dst.width(), x + w);
    if (x1 <= x0 || strip.width() < 1) return;
    const int rows = std::min(dst.height(), strip.height());
    uchar* out = dst.bits();
    const uchar* in = strip.constBits();
    const qsizetype outLine = dst.bytesPerLine(), inLine = strip.bytesPerLine();
    for (int y = 0; y < rows; ++y)
        BlitDetail::fillPixels(BlitDetail::row(out, outLine, y, x0), *BlitDetail::row(in, inLine, y, 0), x1 - x0);
}

// A one-pixel-high strip stretched over the rows [y, y + h): each row of the
// destination gets the strip.
inline void stretchRowStrip(QImage& dst, int y, int h, const QImage& strip)
{
    const int y0 = std::max(0, y), y1 = std::min(dst.height(), y + h);
    if (y1 <= y0 || strip.height() < 1) return;
    const int cols = std::min(dst.width(), strip.width());
    uchar* out = dst.bits();
    const qsizetype outLine = dst.bytesPerLine();
    const quint32* in = BlitDetail::row(strip.constBits(), strip.bytesPerLine(), 0, 0);
    for (int r = y0; r < y1; ++r)
        std::memcpy(BlitDetail::row(out, outLine, r, 0), in, sizeof(quint32) * static_cast<size_t>(cols));
}
