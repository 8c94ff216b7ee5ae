// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/notify/TitleNotifier.h"

#include "platform/INotifications.h"
#include "platform/IRegistry.h"

#include <utility>

const QString TitleNotifier::kKey = QStringLiteral("Software\\Velmoria\\Player");
const QString TitleNotifier::kValue = QStringLiteral("TitleNotifications");

TitleNotifier::TitleNotifier(INotifications* notifications, IRegistry& registry, std::function<bool()> windowActive)
    : m_notifications(notifications), m_registry(registry), m_windowActive(std::move(windowActive))
{
}

bool TitleNotifier::enabled()
{
    // On until the user turns them off.
    const auto value = m_registry.readValue(RegRoot::CurrentUser, kKey, kValue);
    return !value || value->type != RegType::Dword || value->dword != 0;
}

void TitleNotifier::setEnabled(bool on)
{
    m_registry.writeValue(RegRoot::CurrentUser, kKey, kValue, RegValue::dw(on ? 1 : 0));
}

void TitleNotifier::titleBegan(const QString& title, const QString& channel, const QImage& flag)
{
    if (!m_notifications || title.isEmpty() || (m_windowActive && m_windowActive()) || !enabled()) return;
    // The body is markup to the desktop; the summary is plain text.
    m_notifications->show(channel.isEmpty() ? QStringLiteral("Velmoria") : channel, title.toHtmlEscaped(), flag);
}
