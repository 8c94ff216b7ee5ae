// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <array>

// The rows of the Help menu: caption, the page each opens and whether the window then
// minimises into the notification area.
namespace HelpMenu {

enum class Host { None, ListServer, Site, SiteAlt };

struct Row {
    const char* caption;
    Host host;
    const char* path;
    bool minimise;
    bool visible;
};

inline constexpr int kCount = 14;
inline constexpr int kAbout = 13;
extern const std::array<Row, kCount> kRows;

// "http://" + host + path for a row that opens a page, else "".
QString Address(int index);

}
