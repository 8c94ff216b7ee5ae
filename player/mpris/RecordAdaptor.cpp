// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/mpris/RecordAdaptor.h"

#include "player/mpris/MprisService.h"
#include "player/shell/RecordMenu.h"

const QString RecordAdaptor::kInterface = QStringLiteral("org.velmoria.Player");

RecordAdaptor::RecordAdaptor(MprisService& service, RecordMenu& menu) : QDBusAbstractAdaptor(&service), m_menu(menu)
{
    connect(&menu, &RecordMenu::recordingChanged, this, [&service](bool on) {
        service.announceChange(kInterface, {{QStringLiteral("Recording"), on}});
    });
    connect(&menu, &RecordMenu::canRecordChanged, this, [&service](bool can) {
        service.announceChange(kInterface, {{QStringLiteral("CanRecord"), can}});
    });
}

bool RecordAdaptor::Recording() const { return m_menu.recording(); }
bool RecordAdaptor::CanRecord() const { return m_menu.canRecord(); }

bool RecordAdaptor::SetRecording(bool on)
{
    m_menu.setRecording(on);
    return m_menu.recording() == on;
}
