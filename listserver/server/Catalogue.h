// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/Station.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class QSqlQuery;

// The stations in one SQLite file, with a full-text index over name, country and tags.
// The schema's version is the file's user_version; older files are migrated on open. A
// file that SQLite finds damaged (or that is no database) is renamed aside and a new one
// made, with a notice saying so; nothing of that kind ends the program.
class Catalogue {
public:
    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // False with error() set when the file cannot be used at all (not even made anew).
    bool open(const QString& path);
    QString error() const { return m_error; }
    // What open() had to do about the old file (set aside), empty when nothing.
    QString notice() const { return m_notice; }
    static constexpr int kSchemaVersion = 3;

    // Adds or updates stations found in playlists (each with its source), all or none: one
    // transaction. A station is known by its address; a built-in one keeps its texts.
    bool addStations(const QList<Station>& stations, int* added = nullptr);
    // The built-in stations, put in as given (by stream name); favourites and counts stay.
    bool putBuiltIn(const QList<Station>& stations);

    std::optional<Station> bySlug(const QString& slug);
    bool countPlay(const QString& slug);
    bool setFavourite(const QString& slug, bool on);

    // Lists: `limit` rows from `offset`.
    QList<Station> favourites();
    QList<Station> imported(int offset, int limit);
    QList<Station> builtIn();
    QList<Station> mostPlayed(int limit);
    QList<Station> inCountry(const QString& country, int offset, int limit);
    QList<Station> withTag(const QString& tag, int offset, int limit);
    QList<Station> search(const QString& words, int offset, int limit);
    QList<QPair<QString, int>> countries();
    QList<QPair<QString, int>> tags(int limit);
    // By the first character of the name: "A" to "Z", "0-9", or "#" for any other.
    QList<Station> byInitial(const QString& initial, int offset, int limit);
    QList<QPair<QString, int>> initials();
    int stationCount();

    // Recently played first; the played stations of one country, most played first.
    QList<Station> recentlyPlayed(int offset, int limit);
    QList<Station> mostPlayedIn(const QString& country, int limit);
    std::optional<Station> byAddress(const QString& address);
    // Health is "ok <time>", "dead <time>" (UTC, ISO) or anything else (not checked yet):
    // due are those not checked, ok ones checked before `okBefore`, dead ones before `deadBefore`.
    QList<Station> dueForCheck(const QString& okBefore, const QString& deadBefore, int limit);
    bool setHealth(const QString& slug, const QString& health);
    // The directory's stations (source "directory"), known by the directory's station id;
    // `change` is the directory's id of that version of the station.
    struct DirectoryEntry {
        QString uuid;
        QString change;
        Station station;
    };
    // Adds the new ones and updates the changed ones, all or none (one transaction). An
    // entry whose address another station already has is left out.
    bool putDirectory(const QList<DirectoryEntry>& entries, int* added = nullptr, int* updated = nullptr);
    // Removes the directory's stations not in `keep`; favourites stay.
    bool dropDirectoryExcept(const QSet<QString>& keep, int* removed = nullptr);
    // The directory's id of a station, empty when it is not one of the directory's.
    QString directoryUuid(const QString& slug);
    int directoryCount();
    // What the directory client remembers between runs (last refresh and the like).
    QString directoryState(const QString& key);
    bool setDirectoryState(const QString& key, const QString& value);
    // Marks that move when the stations may have changed; empty when they cannot be read.
    // The own one moves with every write through this catalogue and costs no file access;
    // the others' one moves when another connection (another program's import) commits,
    // and reading it locks the file for a moment.
    QByteArray ownChangeMark();
    QByteArray othersChangeMark();

private:
    bool openFile(const QString& path, bool* damaged);
    bool migrate(bool* damaged);
    QList<Station> select(const QString& where, const QVariantList& values, const QString& order,
                          int offset, int limit);
    QString freeSlug(const QString& wanted);
    // The same with the query prepared once for many stations.
    QString freeSlug(QSqlQuery& taken, const QString& wanted);
    // Moves when the countries or tags of the stations may have changed; empty when unknown.
    QByteArray listingMark();

    QString m_connection;
    QSqlDatabase m_db;
    QString m_error;
    QString m_notice;
    int m_opens = 0;
    std::unique_ptr<QSqlQuery> m_ownChanges;
    std::unique_ptr<QSqlQuery> m_othersChanges;
    // The last counts of countries and tags (by count), and the listing mark they hold for.
    QByteArray m_countriesMark;
    QList<QPair<QString, int>> m_countries;
    QByteArray m_tagsMark;
    QList<QPair<QString, int>> m_tags;
};
