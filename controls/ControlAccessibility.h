// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAccessibleWidget>

class imgButtonX;
class Slider;
class QxProgress;

// What assistive tools (screen readers on the desktop's accessibility bus) see of the
// drawn controls: a push button that can be pressed, a slider and a progress bar with
// their values. The host names each control (setAccessibleName: "Stop", "Volume").
namespace ControlAccessibility {
// Registers the interfaces below with Qt; once per process, before the first window.
void install();
QAccessibleInterface* factory(const QString& className, QObject* object);
}

class imgButtonXAccessible : public QAccessibleWidget {
public:
    explicit imgButtonXAccessible(imgButtonX* button);
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    imgButtonX* button() const;
};

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(Slider* slider);
    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    Slider* slider() const;
};

class QxProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit QxProgressAccessible(QxProgress* bar);
    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}   // shows a position; nobody sets it
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 0; }

private:
    QxProgress* bar() const;
};
