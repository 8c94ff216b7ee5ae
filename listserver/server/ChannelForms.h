// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/SiteRoutes.h"

#include <QString>
#include <QUrlQuery>

class Catalogue;
class HealthChecker;

// The maker's discussion page that the Help menu opens: a form that adds a station by
// its address ("Suggest New Channel") and one that has a station checked at once
// ("Report Broken Channel"). Form input is outside data: checked as a playlist's entries
// are, and every text of it escaped into the answer.
class ChannelForms {
public:
    static inline const QString kPath = QStringLiteral("/discuss-about-velmoria-live-klx-player/");
    static constexpr int kMaxBody = 64 * 1024;

    explicit ChannelForms(Catalogue& catalogue) : m_catalogue(catalogue) {}
    void setChecker(HealthChecker* checker) { m_checker = checker; }
    // `post`: the fields come from a form sent with POST; only that changes anything.
    SiteRoutes::Reply answer(bool post, const QUrlQuery& fields);

private:
    SiteRoutes::Reply suggest(const QUrlQuery& fields);
    SiteRoutes::Reply report(const QUrlQuery& fields);

    Catalogue& m_catalogue;
    HealthChecker* m_checker = nullptr;
};
