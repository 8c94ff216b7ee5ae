// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/SiteLinks.h"
#include "listserver/server/Station.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The channel list's pages as plain HTML for the 262 x 403 pane: no script. Every text
// from outside is escaped; every station is a "stream:" link whose text reads
// country, " - ", name, which is what the player's indicators split.
namespace Pages {

struct Section {
    QString title;
    QList<Station> stations;
    QString more;  // address of the next page of this list, or empty
    QString back;  // address of the page before, or empty
    QString moreText = {};  // the text of the `more` link, when not "Next page"
};

struct Index {
    QString title;
    QString prefix;  // "/country/" or "/tag/"
    QList<QPair<QString, int>> entries;
};

QByteArray page(const QString& title, const QList<Section>& sections, const QList<Index>& indexes,
                const QString& searchText = {}, const QString& emptyNote = {},
                const SiteLinks& links = SiteLinks::live());
QByteArray notFound(const QString& what);
// A page of the site around `bodyHtml`, whose texts the caller has escaped.
QByteArray document(const QString& title, const QString& bodyHtml);
// The link of one station as it stands in the pages.
QString stationLink(const Station& s);
}
