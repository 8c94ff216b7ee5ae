// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPixmap>
#include <QWidget>
#include <cstdint>

class PropertyBag;

// A push button drawn from pictures: its face shows the up picture, the down picture
// while a mouse button is held on it, or the disabled picture while disabled.
//
// Properties follow one scheme in all the custom controls: the getter carries the
// property's name (Enabled(), PictureUp()), the setter is set + name (setEnabled(),
// setPictureUp()). setEnabled() hides QWidget's; call it through this type.
// Events are signals with the names of the host; their mouse arguments travel by value
// (the control never reads them back), positions in layout units (1/1440 inch).
// Each setter of a saved property also emits propertyChanged(name), the designer's
// "save me" notice.
class imgButtonX : public QWidget {
    Q_OBJECT
public:
    explicit imgButtonX(QWidget* parent = nullptr);

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    std::int32_t MousePointer() const { return m_mousePointer; }
    void setMousePointer(std::int32_t pointer);
    QPixmap MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap& icon);
    QPixmap PictureUp() const { return m_pictureUp; }
    void setPictureUp(const QPixmap& picture);
    QPixmap PictureDown() const { return m_pictureDown; }
    void setPictureDown(const QPixmap& picture);
    QPixmap PictureDisabled() const { return m_pictureDisabled; }
    void setPictureDisabled(const QPixmap& picture);
    QPixmap PictureHover() const { return m_pictureHover; }
    void setPictureHover(const QPixmap& picture);

    // A press from the keyboard or an assistive tool: the Click a mouse click on the
    // face raises, when the control is enabled.
    void press();

    // The picture the face shows now.
    QPixmap face() const { return m_face; }

    // First placement in a designer.
    void InitProperties();
    // From and to the host's saved layout.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    QSize sizeHint() const override;

signals:
    void Click();
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void propertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showFace(const QPixmap& picture);
    void refit();
    void applyCursor();
    bool onFace(const QPointF& pos) const;

    bool m_enabled = true;
    std::int32_t m_mousePointer = 0;
    QPixmap m_mouseIcon;
    QPixmap m_pictureUp;
    QPixmap m_pictureDown;
    QPixmap m_pictureDisabled;
    QPixmap m_pictureHover;
    QPixmap m_face;
    // Buttons whose press landed on the face: the face keeps the pointer until released.
    Qt::MouseButtons m_held;
    bool m_doublePress = false;   // the left button is down for the second half of a double click
};
