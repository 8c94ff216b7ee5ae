// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/Station.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>

class Catalogue;
class SiteLinks;

// What the list server answers for a path: the channel list pages from the catalogue,
// the stream folder's redirects (each one counted as a play) and the site's own files.
class SiteRoutes {
public:
    struct Reply {
        int status = 200;
        QByteArray type;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit SiteRoutes(Catalogue& catalogue);
    // Pages whose links lead where `links` says (a static export's files).
    SiteRoutes(Catalogue& catalogue, const SiteLinks& links);
    // `path` fully decoded.
    Reply answer(const QString& path, const QUrlQuery& query);

    static constexpr int kPageSize = 50;
    // Told of every play after it is counted, before the redirect is sent; must not wait.
    void setPlayListener(std::function<void(const Station&)> listener) { m_played = std::move(listener); }

private:
    Reply startPage(int page);
    Reply countryPage(const QString& country, int page);
    Reply tagPage(const QString& tag, int page);
    Reply searchPage(const QString& words, int page);
    Reply letterPage(const QString& initial, int page);
    Reply stream(const QString& name);
    Reply favourite(const QString& name, bool on);
    Reply recentPage(int page);
    static Reply html(QByteArray body, int status = 200);
    static Reply file(const QString& resource, const QByteArray& type);

    Catalogue& m_catalogue;
    QString m_homeCountry;  // the user's country, from the locale; may be empty
    std::function<void(const Station&)> m_played;
    const SiteLinks& m_links;
};
