// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/MainMenus.h"

#include "player/shell/HelpMenu.h"
#include "player/shell/MainControls.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace MainMenus {

namespace {

QAction* item(QMenu* menu, const char* caption)
{
    if (QLatin1String(caption) == QLatin1String("-")) return menu->addSeparator();
    return menu->addAction(QString::fromLatin1(caption));
}

template <std::size_t N>
void fill(QMenu* menu, std::array<QAction*, N>& items, const std::array<const char*, N>& captions)
{
    for (std::size_t i = 0; i < N; ++i) items[i] = item(menu, captions[i]);
}

}

void Build(MainControls& c, QWidget* window)
{
    c.mFile = new QMenu(QStringLiteral("&File"), window);
    fill(c.mFile, c.mnuFile, {"Open URL...", "-", "Exit"});

    c.mView = new QMenu(QStringLiteral("&View"), window);
    fill(c.mView, c.mnuView, {"Stretch to fit", "-", "Full screen mode"});
    c.mnuView[0]->setCheckable(true);
    c.mnuView[2]->setCheckable(true);

    c.mTools = new QMenu(QStringLiteral("&Tools"), window);
    fill(c.mTools, c.mnuTools, {"Capture frame", "-"});
    c.mnuTools[0]->setEnabled(false);
    c.mExtra = c.mTools->addMenu(QStringLiteral("Extra Tweaks"));

    c.mSettings = new QMenu(QStringLiteral("&Settings"), window);
    fill(c.mSettings, c.mnuSettings, {"&Proxy..."});

    c.mHelp = new QMenu(QStringLiteral("&Help"), window);
    for (int i = 0; i < HelpMenu::kCount; ++i) {
        const HelpMenu::Row& row = HelpMenu::kRows[static_cast<std::size_t>(i)];
        QAction* a = item(c.mHelp, row.caption);
        a->setVisible(row.visible);
        c.mnuHelp[static_cast<std::size_t>(i)] = a;
    }
    // F1 works whether or not the menu is open.
    c.mnuHelp[0]->setShortcut(QKeySequence(Qt::Key_F1));
    c.mnuHelp[0]->setShortcutContext(Qt::WindowShortcut);
    window->addAction(c.mnuHelp[0]);

    c.mPopUp = new QMenu(QStringLiteral("PopUp"), window);
    fill(c.mPopUp, c.mnuPopUp, {"Restore", "-", "About...", "-", "Exit"});
    c.mPopUp->setDefaultAction(c.mnuPopUp[0]);   // drawn bold
}

}
