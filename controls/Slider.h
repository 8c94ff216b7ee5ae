// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "controls/OleColor.h"
#include "controls/SliderPictures.h"

class PropertyBag;

// A value slider drawn from prepared pictures: the track below the value is filled
// with a colour blended between ForeColor (at Min) and ForeColor2 (at Max).
//
// Getters carry the property name (Value()), setters set + name (setValue()).
// setEnabled() and setStyle(int) hide QWidget's: Enabled only stops the mouse from
// changing the value, Style 0 is horizontal and any other value vertical.
// Every redraw ends by letting pending window events run, so handlers may re-enter.
class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

    std::int32_t Min() const { return m_min; }
    void setMin(std::int32_t intMin);
    std::int32_t Max() const { return m_max; }
    void setMax(std::int32_t intMax);
    std::int32_t Value() const { return m_value; }
    void setValue(std::int32_t intValue);
    // A step as the arrow keys make one: the value limited to Min..Max, then Change and
    // Scroll. Assistive tools set the value this way.
    void stepTo(std::int64_t value);
    std::int32_t Style() const { return m_style; }
    void setStyle(std::int32_t eStyle);
    using QWidget::setStyle;
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool BolEnabled) { m_enabled = BolEnabled; }
    bool Snap() const { return m_snap; }
    void setSnap(bool BolSnap) { m_snap = BolSnap; }
    OleColor BackColor() const { return m_backColor; }
    void setBackColor(OleColor lColor);
    OleColor ForeColor() const { return m_foreColor; }
    void setForeColor(OleColor lColor);
    OleColor ForeColor2() const { return m_foreColor2; }
    void setForeColor2(OleColor lColor);

    // Restoring sets Style, which resizes the control: a host restores first and
    // places the control afterwards.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The persistent image the control shows, and the pictures it is drawn from.
    const QImage& image() const { return m_image; }
    const SliderPictures& pictures() const { return m_pics; }

signals:
    // Value refers to the slider's own stored value: a handler that assigns to it sets
    // the value directly, without limits or redraw. Connect it directly only.
    void DblClick(int& Value);
    void Scroll();
    void Change();
    void Click();
    void MouseUp(short Button, short Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Redraw();
    void redrawHorizontal();
    void redrawVertical();
    void ShadeFill();
    void PaintGroove();
    void Refit();
    // One step of the pointer: sets the value and the drag position from x, y (pixels)
    // and leaves in x, y the position as limited to the track.
    void dragStep(double& x, double& y);
    void limitValue();

    std::int32_t m_min = -100;
    std::int32_t m_max = 100;
    std::int32_t m_value = 0;
    std::int32_t m_style = 0;
    bool m_enabled = true;
    bool m_snap = false;
    OleColor m_backColor = 0;
    OleColor m_foreColor = 0x0000C8C8;
    OleColor m_foreColor2 = 0x000000C8;

    bool m_drag = false;
    double m_dragPos = 0.0;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
    bool m_leftPressed = false;
    bool m_inRefit = false;
    QSize m_fittedSize;

    std::int32_t m_announcedValue = 0;

    SliderPictures m_pics;
    QImage m_image;
};
