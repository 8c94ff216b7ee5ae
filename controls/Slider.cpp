// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Slider.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/Blit.h"
#include "controls/MouseArgs.h"
#include "controls/PropertyBag.h"
#include "common/RoundHalfEven.h"
#include "controls/Twips.h"

namespace {

constexpr int kCapLeftW = 11;      // PicLeft width
constexpr int kCapRightW = 14;     // PicRight width
constexpr int kHandleW = 19;       // PicHandle width
constexpr int kHeight = 20;        // PicLeft height
constexpr int kCapUpH = 14;        // PicUp height
constexpr int kCapDownH = 11;      // PicDown height
constexpr int kHandle2H = 19;      // PicHandle2 height
constexpr int kWidth2 = 20;        // PicDown width
constexpr int kMinLength = 63;     // both caps and two handles

constexpr OleColor kForeColorDefault = 0x0000C8C8;
constexpr OleColor kForeColor2Default = 0x000000C8;

double R(double x) { return RoundHalfEven(x); }

} // namespace

Slider::Slider(QWidget* parent) : QWidget(parent), m_pics(SliderPictures::make())
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Refit();
    m_fittedSize = size();
    Redraw();
}

void Slider::limitValue()
{
    if (m_value < m_min) m_value = m_min;
    if (m_value > m_max) m_value = m_max;
}

void Slider::setValue(std::int32_t intValue)
{
    m_value = intValue;
    limitValue();
    m_drag = false;
    Redraw();
    emit Change();
}

void Slider::setMin(std::int32_t intMin)
{
    m_min = intMin;
    if (!(m_min < m_max)) m_min = m_max - 1;
    if (m_value < m_min) m_value = m_min;
    m_drag = false;
    Redraw();
    emit Change();
}

void Slider::setMax(std::int32_t intMax)
{
    m_max = intMax;
    if (!(m_max > m_min)) m_max = m_min + 1;
    if (m_value > m_max) m_value = m_max;
    m_drag = false;
    Redraw();
    emit Change();
}

void Slider::setBackColor(OleColor lColor)
{
    m_backColor = lColor;
    PaintGroove();
    m_drag = false;
    Redraw();
    emit Change();
}

void Slider::setForeColor(OleColor lColor)
{
    m_foreColor = lColor;
    m_drag = false;
    Redraw();
    emit Change();
}

void Slider::setForeColor2(OleColor lColor)
{
    m_foreColor2 = lColor;
    m_drag = false;
    Redraw();
    emit Change();
}

void Slider::setStyle(std::int32_t eStyle)
{
    m_style = eStyle;
    m_inRefit = true;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_style != 0) resize(width(), width());
    else resize(height(), height());
    m_inRefit = false;
    Refit();
    m_fittedSize = size();
    m_drag = false;
    Redraw();
}

void Slider::ReadProperties(const PropertyBag& bag)
{
    // Min and Max come before Value, and in the order that lets both pass the
    // setters' limits, so that a saved range and value come back as saved.
    const std::int32_t savedMin = bag.readInt(QStringLiteral("Min"), -100);
    const std::int32_t savedMax = bag.readInt(QStringLiteral("Max"), 100);
    if (savedMin < m_max) {
        setMin(savedMin);
        setMax(savedMax);
    } else {
        setMax(savedMax);
        setMin(savedMin);
    }
    setValue(bag.readInt(QStringLiteral("Value"), 0));
    setBackColor(bag.readColor(QStringLiteral("BackColor"), 0));
    setForeColor(bag.readColor(QStringLiteral("ForeColor"), kForeColorDefault));
    setForeColor2(bag.readColor(QStringLiteral("ForeColor2"), kForeColor2Default));
    setEnabled(bag.readBool(QStringLiteral("Enabled"), true));
    setSnap(bag.readBool(QStringLiteral("Snap"), false));
    setStyle(bag.readInt(QStringLiteral("Style"), 0));
    m_drag = false;
    Redraw();
}

void Slider::WriteProperties(PropertyBag& bag) const
{
    bag.writeInt(QStringLiteral("Value"), m_value, 0);
    bag.writeInt(QStringLiteral("Max"), m_max, 100);
    bag.writeInt(QStringLiteral("Min"), m_min, -100);
    bag.writeColor(QStringLiteral("BackColor"), m_backColor, 0);
    bag.writeColor(QStringLiteral("ForeColor"), m_foreColor, kForeColorDefault);
    bag.writeColor(QStringLiteral("ForeColor2"), m_foreColor2, kForeColor2Default);
    bag.writeBool(QStringLiteral("Enabled"), m_enabled, true);
    bag.writeBool(QStringLiteral("Snap"), m_snap, false);
    bag.writeInt(QStringLiteral("Style"), m_style, 0);
}

void Slider::Refit()
{
    m_inRefit = true;
    if (m_style == 0) {
        setMinimumSize(kMinLength, kHeight);
        setMaximumSize(QWIDGETSIZE_MAX, kHeight);
    } else {
        setMinimumSize(kWidth2, kMinLength);
        setMaximumSize(kWidth2, QWIDGETSIZE_MAX);
    }
    m_inRefit = false;
}

void Slider::resizeEvent(QResizeEvent*)
{
    // A resize that leaves the size as last fitted (a late notice of an earlier one)
    // changes nothing and keeps the handle where the pointer left it.
    if (m_inRefit || size() == m_fittedSize) return;
    Refit();
    m_fittedSize = size();
    m_drag = false;
    Redraw();
}

void Slider::Redraw()
{
    if (m_max != m_min) {
        if (m_image.size() != size()) m_image = QImage(size(), QImage::Format_RGB32);
        if (m_style == 0) redrawHorizontal();
        else redrawVertical();
        update();
    }
    if (m_value != m_announcedValue) {
        m_announcedValue = m_value;
        QAccessibleValueChangeEvent changed(this, m_value);
        QAccessible::updateAccessibility(&changed);
    }
    QCoreApplication::processEvents();
}

void Slider::redrawHorizontal()
{
    const int W = width();
    const double D = double(m_max) - double(m_min);
    const double T = W - (kCapLeftW + kCapRightW + kHandleW);
    double h;
    if (m_drag && !m_snap) {
        h = R(m_dragPos);
    } else {
        const double a = R(m_value / D * T);
        const double b = R(a + kHandleW / 2.0 + 1);
        h = R(b - m_min / D * T);
    }
    const int hx = RoundToInt32(h);
    ShadeFill();
    // Plain block copies: the strips cover every pixel, so nothing is cleared first.
    if (hx < 0 || hx > W) m_image.fill(qRgb(0, 0, 0));
    stretchColumnStrip(m_image, 0, hx, m_pics.fullFill);
    stretchColumnStrip(m_image, hx, W - hx, m_pics.emptyFill);
    blit(m_image, QPoint(0, 0), m_pics.left, m_pics.left.rect());
    blit(m_image, QPoint(W - kCapRightW, 0), m_pics.right, QRect(0, 0, kCapRightW, kHeight));
    blit(m_image, QPoint(hx, 4), m_pics.handle, m_pics.handle.rect());
}

void Slider::redrawVertical()
{
    const int H = height();
    const double D = double(m_max) - double(m_min);
    const double T = H - (kCapDownH + kCapUpH + kHandle2H);
    double b;
    if (m_drag && !m_snap) {
        b = R(m_dragPos);
    } else {
        const double a = R(m_value / D * T);
        const double c = R(a + kHandle2H / 2.0 + 1 + kHandle2H);
        b = R(c - m_min / D * T);
    }
    const int by = RoundToInt32(b);
    ShadeFill();
    if (by < 0 || by > H) m_image.fill(qRgb(0, 0, 0));
    stretchRowStrip(m_image, 0, H - by, m_pics.emptyFill2);
    stretchRowStrip(m_image, H - by, H, m_pics.fullFill2);
    blit(m_image, QPoint(0, 0), m_pics.up, m_pics.up.rect());
    blit(m_image, QPoint(0, H - kCapDownH), m_pics.down, m_pics.down.rect());
    blit(m_image, QPoint(4, H - by), m_pics.handle2, m_pics.handle2.rect());
}

void Slider::ShadeFill()
{
    const double D = double(m_max) - double(m_min);
    double w1, w2;   // weights of ForeColor and ForeColor2
    if (m_drag && !m_snap) {
        const double t = m_dragPos / ((m_style == 0 ? width() : height()) - 25);
        w1 = 1 - t;
        w2 = t;
    } else {
        w1 = (double(m_max) - m_value) / D;
        w2 = (double(m_value) - m_min) / D;
    }
    const QRgb c1 = OleColors::toRgb(m_foreColor), c2 = OleColors::toRgb(m_foreColor2);
    auto channel = [&](int a, int b) {
        const double v = std::clamp(a * w1 + b * w2, 0.0, 255.0);
        return RoundToInt32(v);
    };
    const QRgb shade = qRgb(channel(qRed(c1), qRed(c2)), channel(qGreen(c1), qGreen(c2)),
                            channel(qBlue(c1), qBlue(c2)));
    constexpr int first = SliderPictures::kGrooveFirst, last = SliderPictures::kGrooveLast;
    if (m_style == 0) {
        for (int i = first; i <= last; ++i) reinterpret_cast<QRgb*>(m_pics.fullFill.scanLine(i))[0] = shade;
    } else {
        auto* row = reinterpret_cast<QRgb*>(m_pics.fullFill2.scanLine(0));
        std::fill(row + first, row + last + 1, shade);
    }
}

void Slider::PaintGroove()
{
    const QRgb back = OleColors::toRgb(m_backColor);
    for (int i = SliderPictures::kGrooveFirst; i <= SliderPictures::kGrooveLast; ++i) {
        m_pics.emptyFill.setPixel(0, i, back);
        m_pics.emptyFill2.setPixel(i, 0, back);
    }
}

void Slider::dragStep(double& x, double& y)
{
    const double D = double(m_max) - double(m_min);
    double v;
    if (m_style == 0) {
        const double W = width();
        const double T = W - (kCapLeftW + kCapRightW + kHandleW);
        v = m_min + R((x - kHandleW) / T * D);
        x = std::max(x, kHandleW / 2.0 + kCapLeftW - 1);
        x = std::min(x, W - (kHandleW / 2.0 + kCapRightW));
        m_dragPos = x - kHandleW / 2.0;
    } else {
        const double H = height();
        const double T = H - (kCapDownH + kCapUpH + kHandle2H);
        v = m_max - R((y - kHandle2H) / T * D);
        y = std::max(y, kHandle2H / 2.0 + kCapDownH - 1);
        y = std::min(y, H - (kHandle2H / 2.0 + kCapUpH));
        m_dragPos = H - (y - kHandle2H / 2.0) - 4;
    }
    m_drag = true;
    // Limited here in floating point, which is what storing then limiting gives.
    if (!(v >= m_min)) v = m_min;
    if (v > m_max) v = m_max;
    m_value = static_cast<std::int32_t>(v);
    Redraw();
    emit Scroll();
    emit Change();
}

void Slider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_image.isNull()) p.fillRect(rect(), Qt::black);
    else p.drawImage(0, 0, m_image);
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_leftPressed = true;
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    double x = event->position().x(), y = event->position().y();
    if (MouseArgs::buttonCode(event->buttons()) == 1 && m_enabled) dragStep(x, y);
    m_lastX = x;
    m_lastY = y;
}

void Slider::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_enabled) dragStep(m_lastX, m_lastY);
    emit DblClick(m_value);
}

void Slider::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = event->button() == Qt::LeftButton && m_leftPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) m_leftPressed = false;
    emit MouseUp(MouseArgs::buttonCode(event->button()), MouseArgs::shiftCode(event->modifiers()),
                 float(Twips::fromPixels(event->position().x(), Twips::perPixelX(this))),
                 float(Twips::fromPixels(event->position().y(), Twips::perPixelY(this))));
    if (clicked) emit Click();
}

void Slider::keyPressEvent(QKeyEvent* event)
{
    std::int64_t v = m_value;
    if (event->key() == Qt::Key_Left) --v;
    else if (event->key() == Qt::Key_Right) ++v;
    stepTo(v);
}

void Slider::stepTo(std::int64_t value)
{
    m_value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, m_min, m_max));
    m_drag = false;
    Redraw();
    emit Change();
    emit Scroll();
}
