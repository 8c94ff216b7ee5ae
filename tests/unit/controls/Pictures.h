#pragma once
#include <QImage>
#include <QPixmap>

// A one-colour picture: enough to tell the faces apart in a rendering.
inline QPixmap solidPicture(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return QPixmap::fromImage(img);
}

inline QImage renderOf(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
