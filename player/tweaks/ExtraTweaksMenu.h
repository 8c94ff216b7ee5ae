// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include <QList>
#include <QObject>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;

// The content of the Tools menu's "Extra Tweaks" submenu: four submenus of tweaks, a
// separator and "Tweak It All". Each item runs its tweak at once, without asking and
// without reporting.
class ExtraTweaksMenu : public QObject {
    Q_OBJECT
public:
    using Runner = std::function<void(std::int16_t itIndex, VBool blExecAll)>;

    // Fills mExtra; the object lives as long as the menu.
    ExtraTweaksMenu(QMenu& mExtra, Runner runTweak);

    QMenu* mOE = nullptr;
    QMenu* mIE = nullptr;
    QMenu* mWMP = nullptr;
    QMenu* mWIN = nullptr;
    QList<QAction*> mnuOE, mnuIE, mnuWMP, mnuWIN, mnuExtra;

private:
    QAction* item(QMenu* menu, const QString& name, int index, const char* caption, std::int16_t tweak);

    Runner m_runTweak;
};
