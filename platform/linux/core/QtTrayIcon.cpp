// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/QtTrayIcon.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

namespace {
bool statusNotifierWatcherPresent()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}
}

QtTrayIcon::QtTrayIcon() = default;

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool QtTrayIcon::add(const QIcon& icon, const QString& tip)
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (!m_handler) return;
            const QPoint at = QCursor::pos();
            switch (reason) {
            case QSystemTrayIcon::DoubleClick: m_handler(msgLeftDoubleClick, at); break;
            case QSystemTrayIcon::Context: m_handler(msgRightButtonUp, at); break;
            case QSystemTrayIcon::Trigger:
                // A single click under XEmbed does nothing; a StatusNotifierItem host's
                // activation is the only way it has to bring the window back.
                if (m_statusNotifier) m_handler(msgLeftDoubleClick, at);
                break;
            default: break;
            }
        });
    }
    if (!available()) return false;
    m_statusNotifier = statusNotifierWatcherPresent();
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
    return true;
}

bool QtTrayIcon::remove()
{
    if (!m_icon || !m_icon->isVisible()) return false;
    m_icon->hide();
    return true;
}

bool QtTrayIcon::setTip(const QString& tip)
{
    if (!m_icon || !m_icon->isVisible()) return false;
    m_icon->setToolTip(tip);
    return true;
}

void QtTrayIcon::setHandler(Handler handler) { m_handler = std::move(handler); }
