// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/browser/FlagPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace FlagPicture {

QPixmap framed(const QImage& flag)
{
    if (flag.isNull()) return QPixmap();
    QImage out(24, 24, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRectF band(1, 5, 22, 15);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(band, 1, 1);
        p.setClipPath(clip);
        // Scaled down in one smooth step first: the painter alone would sample a big picture.
        p.drawImage(band, flag.scaled(22, 15, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QLinearGradient gloss(0, 5, 0, 20);
        gloss.setColorAt(0, QColor(255, 255, 255, 71));
        gloss.setColorAt(0.5, QColor(255, 255, 255, 10));
        gloss.setColorAt(0.5001, QColor(0, 0, 0, 0));
        gloss.setColorAt(1, QColor(0, 0, 0, 46));
        p.fillRect(band, gloss);
        p.setClipping(false);
        p.setPen(QPen(QColor(0, 0, 0, 140), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 4.5, 23, 16), 1.5, 1.5);
    }
    return QPixmap::fromImage(out);
}

}
