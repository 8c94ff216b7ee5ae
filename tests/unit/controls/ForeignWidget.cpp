// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -fno-rtti (see CMakeLists.txt).
#include "tests/unit/controls/ForeignWidget.h"

#include <QWidget>

namespace {
class ForeignWidget : public QWidget {
public:
    using QWidget::QWidget;
};
} // namespace

QWidget* makeForeignWidget(QWidget* parent, const QString& accessibleName)
{
    auto* widget = new ForeignWidget(parent);
    widget->setAccessibleName(accessibleName);
    return widget;
}
