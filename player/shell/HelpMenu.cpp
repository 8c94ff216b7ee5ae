// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/HelpMenu.h"

#include "common/Endpoints.h"

namespace HelpMenu {

namespace {
constexpr const char* kDiscuss = "/discuss-about-velmoria-live-klx-player/";
}

const std::array<Row, kCount> kRows = {{
    {"Online Help...", Host::ListServer, "/faq.htm", true, true},
    {"-", Host::None, "", false, true},
    {"Forum and Discussion (Members Only)", Host::Site, kDiscuss, true, true},
    {"Suggest New Channel (Members Only)", Host::Site, kDiscuss, true, true},
    {"Report Broken Channel (Members Only)", Host::Site, kDiscuss, true, true},
    {"-", Host::None, "", false, true},
    {"Check for New Version and Updates...", Host::Site, "/download-velmoria-live-klx-player/", false, true},
    {"-", Host::None, "", false, true},
    {"Velmoria - Rare KLX Player Home Page", Host::ListServer, "/", true, true},
    {"Quorvane Inc. on the Web", Host::SiteAlt, "/", true, true},
    {"-", Host::None, "", false, true},
    {"General Sponsor", Host::None, "", false, false},
    {"-", Host::None, "", false, false},
    {"About...", Host::None, "", false, true},
}};

QString Address(int index)
{
    if (index < 0 || index >= kCount) return QString();
    const Row& row = kRows[static_cast<std::size_t>(index)];
    QString host;
    switch (row.host) {
    case Host::ListServer: host = Endpoints::listServer(); break;
    case Host::Site: host = Endpoints::site(); break;
    case Host::SiteAlt: host = Endpoints::siteAlt(); break;
    case Host::None: return QString();
    }
    return QStringLiteral("http://") + host + QString::fromLatin1(row.path);
}

}
