// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ControlAccessibility.h"

#include "controls/QxProgress.h"
#include "controls/Slider.h"
#include "controls/imgButtonX.h"

#include <algorithm>
#include <cstdint>

namespace ControlAccessibility {

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Asked about every object that gains focus, the web engine's among them (built
    // without type information): the name decides before the object is touched.
    enum { None, Button, Bar, Progress } kind = None;
    if (className == QLatin1String("imgButtonX")) kind = Button;
    else if (className == QLatin1String("Slider")) kind = Bar;
    else if (className == QLatin1String("QxProgress")) kind = Progress;
    if (kind == None || !object || !object->isWidgetType()) return nullptr;
    if (kind == Button) return new imgButtonXAccessible(static_cast<imgButtonX*>(object));
    if (kind == Bar) return new SliderAccessible(static_cast<Slider*>(object));
    return new QxProgressAccessible(static_cast<QxProgress*>(object));
}

void install()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&factory);
}

} // namespace ControlAccessibility

imgButtonXAccessible::imgButtonXAccessible(imgButtonX* button) : QAccessibleWidget(button, QAccessible::Button) {}

imgButtonX* imgButtonXAccessible::button() const { return static_cast<imgButtonX*>(widget()); }

QStringList imgButtonXAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (button()->Enabled()) names.prepend(QAccessibleActionInterface::pressAction());
    return names;
}

void imgButtonXAccessible::doAction(const QString& actionName)
{
    if (actionName == QAccessibleActionInterface::pressAction()) button()->press();
    else QAccessibleWidget::doAction(actionName);
}

SliderAccessible::SliderAccessible(Slider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

Slider* SliderAccessible::slider() const { return static_cast<Slider*>(widget()); }

void* SliderAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString SliderAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) return QString::number(slider()->Value());
    return QAccessibleWidget::text(t);
}

QVariant SliderAccessible::currentValue() const { return slider()->Value(); }

void SliderAccessible::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    if (!ok) return;
    // As a step from the keyboard: limited to the range, then Change and Scroll.
    slider()->stepTo(static_cast<std::int32_t>(std::clamp<qlonglong>(v, INT32_MIN, INT32_MAX)));
}

QVariant SliderAccessible::maximumValue() const { return slider()->Max(); }
QVariant SliderAccessible::minimumValue() const { return slider()->Min(); }
QVariant SliderAccessible::minimumStepSize() const { return 1; }

QxProgressAccessible::QxProgressAccessible(QxProgress* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

QxProgress* QxProgressAccessible::bar() const { return static_cast<QxProgress*>(widget()); }

void* QxProgressAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString QxProgressAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) return QString::number(bar()->Value());
    return QAccessibleWidget::text(t);
}

QVariant QxProgressAccessible::currentValue() const { return bar()->Value(); }
QVariant QxProgressAccessible::maximumValue() const { return bar()->Max(); }
QVariant QxProgressAccessible::minimumValue() const { return bar()->Min(); }
