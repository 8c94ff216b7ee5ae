// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/sleep/SleepTimerMenu.h"

#include "player/sleep/SleepTimer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

SleepTimerMenu::SleepTimerMenu(QMenu& mTools, SleepTimer& timer) : QObject(&mTools), m_timer(timer)
{
    mTools.addSeparator();
    mSleep = mTools.addMenu(QStringLiteral("Sleep Timer"));
    m_group = new QActionGroup(mSleep);
    m_group->setExclusive(true);
    auto row = [this](const QString& caption) {
        QAction* a = mSleep->addAction(caption);
        a->setCheckable(true);
        m_group->addAction(a);
        mnuSleep.append(a);
        return a;
    };
    for (int minutes : kMinutes) {
        // Chosen again while it runs, a length starts over.
        connect(row(QStringLiteral("%1 minutes").arg(minutes)), &QAction::triggered, this,
                [this, minutes] { m_timer.startMinutes(minutes); });
    }
    QAction* off = row(QStringLiteral("Off"));
    off->setChecked(true);
    connect(off, &QAction::triggered, this, [this] { m_timer.cancel(); });
    connect(&m_timer, &SleepTimer::changed, this, [this] {
        if (!m_timer.running()) mnuSleep[kOff]->setChecked(true);
    });
}
