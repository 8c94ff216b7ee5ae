// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/imgButtonX.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "controls/MouseArgs.h"
#include "controls/PropertyBag.h"
#include "controls/Twips.h"

namespace {

// The host's standard cursor codes; 0 and unknown codes give the default cursor.
Qt::CursorShape cursorShape(std::int32_t code)
{
    switch (code) {
    case 1: return Qt::ArrowCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 4: return Qt::ArrowCursor;         // icon
    case 5: return Qt::SizeAllCursor;       // size
    case 6: return Qt::SizeBDiagCursor;     // size NE-SW
    case 7: return Qt::SizeVerCursor;       // size N-S
    case 8: return Qt::SizeFDiagCursor;     // size NW-SE
    case 9: return Qt::SizeHorCursor;       // size W-E
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;    // no drop
    case 13: return Qt::BusyCursor;         // arrow and hourglass
    case 14: return Qt::WhatsThisCursor;    // arrow and question mark
    case 15: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

imgButtonX::imgButtonX(QWidget* parent) : QWidget(parent)
{
    // Reached with Tab only: a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    refit();
}

void imgButtonX::setEnabled(bool enabled)
{
    m_enabled = enabled;
    QWidget::setEnabled(enabled);
    if (!enabled) m_held = {};   // a disabled face sees no release
    showFace(enabled ? m_pictureUp : m_pictureDisabled);
    emit propertyChanged(QStringLiteral("Enabled"));
}

void imgButtonX::setMousePointer(std::int32_t pointer)
{
    m_mousePointer = pointer;
    applyCursor();
    emit propertyChanged(QStringLiteral("MousePointer"));
}

void imgButtonX::setMouseIcon(const QPixmap& icon)
{
    m_mouseIcon = icon;
    applyCursor();
    emit propertyChanged(QStringLiteral("MouseIcon"));
}

void imgButtonX::setPictureUp(const QPixmap& picture)
{
    m_pictureUp = picture;
    showFace(picture);
    refit();
    emit propertyChanged(QStringLiteral("PictureUp"));
}

void imgButtonX::setPictureDown(const QPixmap& picture)
{
    m_pictureDown = picture;
    emit propertyChanged(QStringLiteral("PictureDown"));
}

void imgButtonX::setPictureDisabled(const QPixmap& picture)
{
    m_pictureDisabled = picture;
    refit();
    emit propertyChanged(QStringLiteral("PictureDisabled"));
}

void imgButtonX::setPictureHover(const QPixmap& picture)
{
    m_pictureHover = picture;
    refit();
    emit propertyChanged(QStringLiteral("PictureHover"));
}

void imgButtonX::InitProperties()
{
    setEnabled(true);
    setMouseIcon(QPixmap());
    setMousePointer(0);
    setPictureUp(QPixmap());
    setPictureDown(QPixmap());
    setPictureDisabled(QPixmap());
}

void imgButtonX::ReadProperties(const PropertyBag& bag)
{
    setEnabled(bag.readBool(QStringLiteral("Enabled"), true));
    setMouseIcon(bag.readPicture(QStringLiteral("MouseIcon")));
    setMousePointer(bag.readInt(QStringLiteral("MousePointer"), 0));
    setPictureUp(bag.readPicture(QStringLiteral("PictureUp")));
    setPictureDown(bag.readPicture(QStringLiteral("PictureDown")));
    setPictureDisabled(bag.readPicture(QStringLiteral("PictureDisabled")));
    // A button saved disabled comes back showing its disabled face.
    if (!m_enabled) showFace(m_pictureDisabled);
}

void imgButtonX::WriteProperties(PropertyBag& bag) const
{
    bag.writeBool(QStringLiteral("Enabled"), m_enabled, true);
    bag.writePicture(QStringLiteral("MouseIcon"), m_mouseIcon);
    bag.writeInt(QStringLiteral("MousePointer"), m_mousePointer, 0);
    bag.writePicture(QStringLiteral("PictureUp"), m_pictureUp);
    bag.writePicture(QStringLiteral("PictureDown"), m_pictureDown);
    bag.writePicture(QStringLiteral("PictureDisabled"), m_pictureDisabled);
}

QSize imgButtonX::sizeHint() const
{
    return m_face.deviceIndependentSize().toSize();
}

void imgButtonX::showFace(const QPixmap& picture)
{
    m_face = picture;
    update();
}

void imgButtonX::refit()
{
    // The control is always exactly as large as its face: a fixed size, so a host's
    // resize has no effect (pressing and releasing change the face but not the size).
    setFixedSize(m_face.deviceIndependentSize().toSize());
}

void imgButtonX::applyCursor()
{
    if (m_mousePointer == 99 && !m_mouseIcon.isNull()) setCursor(QCursor(m_mouseIcon));
    else if (m_mousePointer == 0 || m_mousePointer == 99) unsetCursor();
    else setCursor(cursorShape(m_mousePointer));
}

bool imgButtonX::onFace(const QPointF& pos) const
{
    const QRectF face(QPointF(0, 0), m_face.deviceIndependentSize());
    return face.intersected(QRectF(rect())).contains(pos);
}

void imgButtonX::paintEvent(QPaintEvent*)
{
    if (m_face.isNull()) return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_face);
    // Reached from the keyboard, the face shows where the keys go.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void imgButtonX::press()
{
    if (m_enabled) emit Click();
}

void imgButtonX::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat()) press();
        return;
    default:
        event->ignore();
    }
}

void imgButtonX::focusInEvent(QFocusEvent*) { update(); }
void imgButtonX::focusOutEvent(QFocusEvent*) { update(); }

void imgButtonX::mousePressEvent(QMouseEvent* event)
{
    if (!onFace(event->position()) && !m_held) {
        event->ignore();
        return;
    }
    m_held |= event->button();
    const double tx = Twips::perPixelX(this), ty = Twips::perPixelY(this);
    emit MouseDown(MouseArgs::buttonCode(event->button()), MouseArgs::shiftCode(event->modifiers()),
                   float(Twips::fromPixels(event->position().x(), tx)),
                   float(Twips::fromPixels(event->position().y(), ty)));
    showFace(m_pictureDown);
}

void imgButtonX::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The platform's double click is one click and then a double click: the second press
    // holds the face down but is no press of its own, and its release is no click.
    if (!onFace(event->position()) && !m_held) {
        event->ignore();
        return;
    }
    m_held |= event->button();
    if (event->button() == Qt::LeftButton) m_doublePress = true;
    showFace(m_pictureDown);
}

void imgButtonX::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_held && !onFace(event->position())) {
        event->ignore();
        return;
    }
    const double tx = Twips::perPixelX(this), ty = Twips::perPixelY(this);
    emit MouseMove(MouseArgs::buttonCode(event->buttons()), MouseArgs::shiftCode(event->modifiers()),
                   float(Twips::fromPixels(event->position().x(), tx)),
                   float(Twips::fromPixels(event->position().y(), ty)));
}

void imgButtonX::mouseReleaseEvent(QMouseEvent* event)
{
    if (!(m_held & event->button())) {
        event->ignore();
        return;
    }
    const bool clicked = event->button() == Qt::LeftButton && onFace(event->position()) && !m_doublePress;
    if (event->button() == Qt::LeftButton) m_doublePress = false;
    m_held &= ~event->button();
    const double tx = Twips::perPixelX(this), ty = Twips::perPixelY(this);
    emit MouseUp(MouseArgs::buttonCode(event->button()), MouseArgs::shiftCode(event->modifiers()),
                 float(Twips::fromPixels(event->position().x(), tx)),
                 float(Twips::fromPixels(event->position().y(), ty)));
    showFace(m_pictureUp);
    if (clicked) emit Click();
}
