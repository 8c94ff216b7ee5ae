// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/playback/LivePause.h"

#include "controls/imgButtonX.h"
#include "platform/IMediaPlayer.h"
#include "player/shell/MainControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {
constexpr int kPaused = 2;
constexpr int kPlaying = 3;
}

void LivePause::AddMenuRows(QMenu& view)
{
    view.addSeparator();
    mnuPause = view.addAction(QStringLiteral("Pause"));
    mnuPause->setCheckable(true);
    mnuLive = view.addAction(QStringLiteral("Live"));
    QObject::connect(mnuPause, &QAction::triggered, mnuPause, [this](bool checked) {
        if (checked) Pause();
        else Resume();
        SyncMenu();
    });
    QObject::connect(mnuLive, &QAction::triggered, mnuLive, [this] {
        Live();
        SyncMenu();
    });
    QObject::connect(&view, &QMenu::aboutToShow, mnuPause, [this] { SyncMenu(); });
    SyncMenu();
}

bool LivePause::Pause()
{
    return m_c.wmpKLX && m_c.wmpKLX->playState() == kPlaying && m_c.wmpKLX->pause();
}

bool LivePause::Resume()
{
    return m_c.wmpKLX && m_c.wmpKLX->playState() == kPaused && m_c.wmpKLX->play();
}

bool LivePause::Live()
{
    return m_c.wmpKLX && m_c.wmpKLX->goLive();
}

void LivePause::Toggle()
{
    if (!Resume()) Pause();
    SyncMenu();
}

void LivePause::SyncMenu()
{
    if (!mnuPause || !mnuLive || !m_c.wmpKLX) return;
    const int state = m_c.wmpKLX->playState();
    mnuPause->setChecked(state == kPaused);
    mnuPause->setEnabled(state == kPlaying || state == kPaused);
    mnuLive->setEnabled(m_c.wmpKLX->behindLive());
}

bool LivePause::SpaceIsOurs(const QWidget* target)
{
    if (!target) return true;
    if (qobject_cast<const imgButtonX*>(target) || qobject_cast<const QAbstractButton*>(target)) return false;
    return !(target->testAttribute(Qt::WA_InputMethodEnabled) && target->inputMethodQuery(Qt::ImEnabled).toBool());
}
