#pragma once
#include <QImage>
#include <QRect>
#include <cstring>

// A plain block copy between two 32-bit images: the part of the source rectangle
// that lies inside the source goes to the same offset from `to`, cut at the edges of
// the destination. Nothing is scaled; a rectangle of no width copies nothing.
inline void blit(QImage& dst, QPoint to, const QImage& src, QRect from)
{
    QRect s = from.intersected(src.rect());
    if (s.isEmpty()) return;
    QPoint d = to + (s.topLeft() - from.topLeft());
    QRect target = QRect(d, s.size()).intersected(dst.rect());
    if (target.isEmpty()) return;
    s.translate(target.topLeft() - d);
    s.setSize(target.size());
    for (int y = 0; y < target.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(src.constScanLine(s.y() + y)) + s.x();
        auto* out = reinterpret_cast<quint32*>(dst.scanLine(target.y() + y)) + target.x();
        std::memcpy(out, in, sizeof(quint32) * static_cast<size_t>(target.width()));
    }
}
