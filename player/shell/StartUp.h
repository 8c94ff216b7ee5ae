// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <memory>
#include <optional>

struct AppGlobals;
struct PlayerPlatform;
class frmMAIN;

// The program's entry routine: decides whether this process may run, serves the
// installer's switches, checks the media player, prepares and shows the main window.
class StartUp {
public:
    StartUp(PlayerPlatform& platform, AppGlobals& globals);
    ~StartUp();

    // nullopt: the main window is shown and the process lives on; otherwise the
    // process ends with that status. Main is Admit, then Open.
    std::optional<int> Main(const QString& argumentText);
    // One player per user, and the installer's switches: needs no window system, no
    // browser and no media component, so the program runs it before creating them.
    std::optional<int> Admit(const QString& argumentText);
    // The media player check, then the main window.
    std::optional<int> Open();
    frmMAIN* window() const { return m_window.get(); }

    static const QString kUnsupportedText;
    static const QString kCompanyText;

private:
    PlayerPlatform& m_platform;
    AppGlobals& m_globals;
    std::unique_ptr<frmMAIN> m_window;
};
