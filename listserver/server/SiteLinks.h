// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// Where the pages' own links lead. Live, a link is the server's path with its query. In
// a static export every page is a file, so a link names that file, and what needs the
// server (the search form, favourites) gives way to prebuilt index pages by initial.
class SiteLinks {
public:
    static const SiteLinks& live();
    // `initials`: the index by a station name's first character, shown in place of the form.
    static SiteLinks forExport(const QList<QPair<QString, int>>& initials);

    bool isStatic() const { return m_static; }
    bool favourites() const { return !m_static; }
    const QList<QPair<QString, int>>& initials() const { return m_initials; }

    // The target of a link to the live `path` (query included, percent-encoded).
    QString href(const QString& path) const;
    // Every link made so far as (file, live path): what an export still has to write.
    QHash<QString, QString> takeLinked() const;

    // The file of a static site that holds the live `path`, relative to the site's root;
    // empty when that path has no file there (search, favourites).
    static QString fileOf(const QString& path);

private:
    bool m_static = false;
    QList<QPair<QString, int>> m_initials;
    mutable QHash<QString, QString> m_linked;
};
