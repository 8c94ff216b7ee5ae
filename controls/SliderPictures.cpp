// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/SliderPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QRgb kWindow = qRgb(0, 0, 0);
const QRgb kEdge = qRgb(112, 116, 122);
const QRgb kEdgeLow = qRgb(150, 154, 160);
const QRgb kFullGroove = qRgb(63, 63, 63);
const QRgb kEmptyGroove = qRgb(8, 8, 10);

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kWindow);
    return img;
}

// A horizontal strip: black margins, the edges on rows 5 and 13, the groove between.
QImage strip(QRgb groove)
{
    QImage img = blank(1, 20);
    img.setPixel(0, 5, kEdge);
    for (int y = SliderPictures::kGrooveFirst; y <= SliderPictures::kGrooveLast; ++y) img.setPixel(0, y, groove);
    img.setPixel(0, 13, kEdgeLow);
    return img;
}

// The rounded end of the groove; the open side continues into the strips.
QImage cap(int w, bool leftEnd, QRgb groove)
{
    QImage img = blank(w, 20);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double outerLeft = leftEnd ? 1.0 : -10.0;
    const double outerRight = leftEnd ? w + 10.0 : w - 1.0;
    QPainterPath outer;
    outer.addRoundedRect(QRectF(outerLeft, 5.0, outerRight - outerLeft, 9.0), 4.5, 4.5);
    QLinearGradient edge(0, 5, 0, 14);
    edge.setColorAt(0, QColor(kEdge));
    edge.setColorAt(1, QColor(kEdgeLow));
    p.fillPath(outer, edge);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(outerLeft + 1.0, 6.0, outerRight - outerLeft - 2.0, 7.0), 3.5, 3.5);
    p.fillPath(inner, QColor(groove));
    p.end();
    // The open side must meet the strips pixel for pixel.
    const int openX = leftEnd ? w - 1 : 0;
    const QImage s = strip(groove);
    for (int y = 0; y < 20; ++y) img.setPixel(openX, y, s.pixel(0, y));
    return img;
}

QImage handlePicture()
{
    QImage img = blank(19, 10);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, 10);
    face.setColorAt(0, QColor(236, 238, 242));
    face.setColorAt(0.5, QColor(200, 204, 210));
    face.setColorAt(1, QColor(150, 154, 162));
    QPainterPath body;
    body.addRoundedRect(QRectF(0.5, 0.5, 18.0, 9.0), 3.0, 3.0);
    p.fillPath(body, face);
    p.setPen(QPen(QColor(90, 94, 100), 1.0));
    p.drawPath(body);
    p.setPen(QColor(120, 124, 130));
    for (int x : {7, 9, 11}) p.drawLine(QPointF(x + 0.5, 3.0), QPointF(x + 0.5, 7.0));
    return img;
}

// The vertical pictures are the horizontal ones turned: the value grows upwards, so
// the right cap becomes the top one and the left cap the bottom one.
QImage turned(const QImage& src, bool flipOuter)
{
    QImage img(src.height(), src.width(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, src.pixel(flipOuter ? src.width() - 1 - y : y, x));
    return img;
}

} // namespace

SliderPictures SliderPictures::make()
{
    SliderPictures p;
    p.left = cap(11, true, kFullGroove);
    p.right = cap(14, false, kEmptyGroove);
    p.handle = handlePicture();
    p.fullFill = strip(kFullGroove);
    p.emptyFill = strip(kEmptyGroove);
    p.up = turned(p.right, true);
    p.down = turned(p.left, true);
    p.handle2 = turned(p.handle, false);
    p.fullFill2 = turned(p.fullFill, false);
    p.emptyFill2 = turned(p.emptyFill, false);
    return p;
}
