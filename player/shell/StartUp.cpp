// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/StartUp.h"

#include "player/core/AppGlobals.h"
#include "platform/IMessageBox.h"
#include "platform/ISingleInstance.h"
#include "platform/ISystemPaths.h"
#include "platform/IWebBrowser.h"
#include "player/core/PlayerPlatform.h"
#include "player/shell/frmMAIN.h"
#include "player/firewall/modFIREWALL.h"
#include "player/browser/modIE.h"
#include "player/shell/modMAIN.h"
#include "player/helpers/modPATH.h"

#include <QLabel>

const QString StartUp::kUnsupportedText = QStringLiteral(
    "Your Windows Media Player is not supported by this program.\r\n"
    "Please install one of 9, 10, 11 or 12 Windows Media Player Series.");

const QString StartUp::kCompanyText = QStringLiteral(
    "A Quorvane Inc. player.\r\n"
    "Channels belong to their broadcasters.");

StartUp::StartUp(PlayerPlatform& platform, AppGlobals& globals) : m_platform(platform), m_globals(globals) {}

StartUp::~StartUp() = default;

std::optional<int> StartUp::Main(const QString& argumentText)
{
    if (const auto status = Admit(argumentText)) return status;
    return Open();
}

std::optional<int> StartUp::Admit(const QString& argumentText)
{
    // 1. One player per user.
    if (!m_platform.instance.claim(QStringLiteral("velmoria"))) return 0;

    // 2. The installer's switches, exact text only.
    const QString folder = modPATH::AppFolder(m_platform.paths);
    const QString base = modPATH::ExeBaseName(m_platform.paths);
    const QString program = folder + base;
    const QString library = folder + base + QStringLiteral(".rcc");
    const QString title = QString::fromLatin1(modMAIN::kProgramTitle);
    if (argumentText == QStringLiteral("-fadd")) {
        modFIREWALL::FirewallAddApplication(m_platform.firewall, title, program);
        modFIREWALL::FirewallAddApplication(m_platform.firewall, title + QStringLiteral(" Core"), library);
        return 0;
    }
    if (argumentText == QStringLiteral("-frem")) {
        modFIREWALL::FirewallRemoveApplication(m_platform.firewall, program);
        modFIREWALL::FirewallRemoveApplication(m_platform.firewall, library);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> StartUp::Open()
{
    const QString title = QString::fromLatin1(modMAIN::kProgramTitle);

    // 3. The media player check: 9 to 12 pass, anything else (or no number) is refused.
    bool ok = false;
    const double generation = modMAIN::GetWmpFileVersion(m_platform).toString().toDouble(&ok);
    if (!ok || generation < 9 || generation > 12) {
        m_platform.box.show(nullptr, MessageIcon::Critical, title, kUnsupportedText);
        return 1;
    }

    // 4.
    m_globals.blRestartApp = vbFalse;
    m_globals.blProxyChanged = vbFalse;

    // 5. The first access to the channel browser creates and loads the window.
    m_window = std::make_unique<frmMAIN>(m_platform, m_globals);
    m_window->Load();
    modIE::PrepareBrowser(*m_window->webMenu, m_globals);

    // 6. - 8.
    modMAIN::RunTweak(m_platform, m_window->wmpKLX, 0, vbFalse);
    modMAIN::ProxyLoad(m_platform.registry, m_platform.proxy, m_globals);
    m_window->Load();

    // 9. - 10. The labels, sized to their text; the version keeps its right edge.
    QLabel* label = m_window->lblVersion;
    const int right = label->geometry().right();
    label->setText(QStringLiteral("Version ") + modMAIN::GetAppVersion() + QStringLiteral(" BETA"));
    label->adjustSize();
    label->move(right - label->width() + 1, label->y());
    m_window->lblCompany->setText(kCompanyText);

    // 11. The start pages.
    m_window->webMenu->Navigate(modIE::ResourcePage(m_platform.paths, QStringLiteral("empty.htm")), modIE::kNavigateFlags);
    m_window->webDonate->Navigate(modIE::ResourcePage(m_platform.paths, QStringLiteral("ecommerce.htm")),
                                  modIE::kNavigateFlags);

    // 12. Centred on the screen the first time it shows.
    m_window->centreOnScreen();
    m_window->show();
    return std::nullopt;
}
