// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/tweaks/ExtraTweaksMenu.h"

#include <QAction>
#include <QMenu>

ExtraTweaksMenu::ExtraTweaksMenu(QMenu& mExtra, Runner runTweak) : QObject(&mExtra), m_runTweak(std::move(runTweak))
{
    mExtra.setTitle(QStringLiteral("Extra Tweaks"));
    auto submenu = [&](const char* name, const char* caption) {
        QMenu* m = mExtra.addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    mOE = submenu("mOE", "Outlook Express");
    mnuOE << item(mOE, QStringLiteral("mnuOE"), 0, "Disable Hotmail", 1)
          << item(mOE, QStringLiteral("mnuOE"), 1, "Disable Windows Messenger", 2);
    mIE = submenu("mIE", "Internet Explorer");
    mnuIE << item(mIE, QStringLiteral("mnuIE"), 0, "Disable Run Once Page (IE7)", 3)
          << item(mIE, QStringLiteral("mnuIE"), 1, "Disable Click Sound", 4)
          << item(mIE, QStringLiteral("mnuIE"), 2, "Clear Typed URLs", 5)
          << item(mIE, QStringLiteral("mnuIE"), 3, "Clear Cookies", 6)
          << item(mIE, QStringLiteral("mnuIE"), 4, "Clear History", 7)
          << item(mIE, QStringLiteral("mnuIE"), 5, "Clear Temporary Internet Files", 8);
    mWMP = submenu("mWMP", "Media Player");
    mnuWMP << item(mWMP, QStringLiteral("mnuWMP"), 0, "Disable Recent List", 9)
           << item(mWMP, QStringLiteral("mnuWMP"), 1, "Clear Recent List (URLs, MRUs)", 10);
    mWIN = submenu("mWIN", "Windows");
    mnuWIN << item(mWIN, QStringLiteral("mnuWIN"), 0, "Clear Recent Documents", 11)
           << item(mWIN, QStringLiteral("mnuWIN"), 1, "Clear Temporary Folder", 12);
    mnuWIN[1]->setEnabled(false);   // nothing enables it; "Tweak It All" still runs its tweak

    QAction* separator = mExtra.addSeparator();
    separator->setObjectName(QStringLiteral("mnuExtra(0)"));
    QAction* all = mExtra.addAction(QStringLiteral("Tweak It All"));
    all->setObjectName(QStringLiteral("mnuExtra(1)"));
    connect(all, &QAction::triggered, this, [this] { m_runTweak(0, vbTrue); });
    mnuExtra << separator << all;
}

QAction* ExtraTweaksMenu::item(QMenu* menu, const QString& name, int index, const char* caption, std::int16_t tweak)
{
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
    connect(a, &QAction::triggered, this, [this, tweak] { m_runTweak(tweak, vbFalse); });
    return a;
}
