// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The saved forms of the main window's two drawn controls, as its layout restores them:
// shared by the controls' tests and benchmark.
#include "controls/PropertyBag.h"

#include <QPixmap>
#include <QVariant>

inline PropertyBag hostBarForm(const QPixmap& progressPicture)
{
    PropertyBag bag;
    bag.set("progresspicture", QVariant::fromValue(progressPicture));
    bag.set("errorson", 0);
    bag.set("leadmarker", -1);
    bag.set("appearance", 0);
    return bag;
}

inline PropertyBag volumeSliderForm()
{
    PropertyBag bag;
    bag.set("min", 0);
    bag.set("forecolor", 4144959);
    bag.set("forecolor2", 13020569);
    return bag;
}
