// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/LinkActivations.h"
#include <QRandomGenerator>

namespace {
// Listens on the window in the capture phase, registered before any script of the page,
// so the page cannot keep the click from it.
const char* const activationSource = R"JS(
(function () {
  if (window.velmoriaActivations) return;
  window.velmoriaActivations = true;
  var marker = '%1';
  window.addEventListener('click', function (e) {
    if (!e.isTrusted || !e.target || !e.target.closest) return;
    var link = e.target.closest('a[href], area[href]');
    if (link && typeof link.href === 'string') console.log(marker + link.href);
  }, true);
})();
)JS";

constexpr std::size_t keptAtMost = 16;

QString encoded(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }
}

LinkActivations::LinkActivations()
{
    quint32 secret[4];
    QRandomGenerator::system()->fillRange(secret);
    m_marker = QStringLiteral("velmoria:activated:");
    for (quint32 part : secret) m_marker += QString::number(part, 16).rightJustified(8, u'0');
    m_marker += u':';
}

QString LinkActivations::scriptSource() const { return QString::fromLatin1(activationSource).arg(m_marker); }

bool LinkActivations::takeMessage(const QString& message)
{
    if (!message.startsWith(m_marker)) return false;
    dropExpired();
    if (m_recent.size() >= keptAtMost) m_recent.pop_front();
    m_recent.push_back(Activation{encoded(QUrl(message.mid(m_marker.size()))), std::chrono::steady_clock::now()});
    return true;
}

bool LinkActivations::take(const QUrl& address)
{
    dropExpired();
    const QString wanted = encoded(address);
    for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
        if (it->address == wanted) {
            m_recent.erase(it);
            return true;
        }
    }
    return false;
}

void LinkActivations::dropExpired()
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_recent.empty() && now - m_recent.front().at > lifetime) m_recent.pop_front();
}
