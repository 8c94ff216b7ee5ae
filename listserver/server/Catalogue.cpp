// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/Catalogue.h"

#include "listserver/server/StationText.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace {

QAtomicInt s_connections;

// Each step brings the schema from the version before it to its own number.
const QList<QStringList> kMigrations = {
    {
        QStringLiteral("CREATE TABLE stations ("
                       " id INTEGER PRIMARY KEY,"
                       " slug TEXT NOT NULL UNIQUE,"
                       " name TEXT NOT NULL,"
                       " country TEXT NOT NULL,"
                       " tags TEXT NOT NULL DEFAULT '',"
                       " codec TEXT NOT NULL DEFAULT '',"
                       " bitrate INTEGER NOT NULL DEFAULT 0,"
                       " homepage TEXT NOT NULL DEFAULT '',"
                       " stream_url TEXT NOT NULL UNIQUE,"
                       " source TEXT NOT NULL,"
                       " health TEXT NOT NULL DEFAULT '',"
                       " favourite INTEGER NOT NULL DEFAULT 0,"
                       " play_count INTEGER NOT NULL DEFAULT 0,"
                       " last_played TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX stations_country ON stations(country)"),
        QStringLiteral("CREATE VIRTUAL TABLE stations_fts USING fts5("
                       "name, country, tags, content='stations', content_rowid='id')"),
        QStringLiteral("CREATE TRIGGER stations_ai AFTER INSERT ON stations BEGIN"
                       " INSERT INTO stations_fts(rowid, name, country, tags) VALUES (new.id, new.name, new.country, new.tags); END"),
        QStringLiteral("CREATE TRIGGER stations_ad AFTER DELETE ON stations BEGIN"
                       " INSERT INTO stations_fts(stations_fts, rowid, name, country, tags)"
                       " VALUES ('delete', old.id, old.name, old.country, old.tags); END"),
        QStringLiteral("CREATE TRIGGER stations_au AFTER UPDATE OF name, country, tags ON stations BEGIN"
                       " INSERT INTO stations_fts(stations_fts, rowid, name, country, tags)"
                       " VALUES ('delete', old.id, old.name, old.country, old.tags);"
                       " INSERT INTO stations_fts(rowid, name, country, tags) VALUES (new.id, new.name, new.country, new.tags); END"),
    },
    {
        // The directory's stations keep the directory's id of the station and of its version.
        QStringLiteral("ALTER TABLE stations ADD COLUMN directory_uuid TEXT"),
        QStringLiteral("ALTER TABLE stations ADD COLUMN directory_change TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("CREATE UNIQUE INDEX stations_directory ON stations(directory_uuid) WHERE directory_uuid IS NOT NULL"),
        QStringLiteral("CREATE TABLE directory_state (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    },
    {
        // The start page's lists read in their order instead of sorting the whole table
        // at every change; the tag index is read alone to count the tags.
        QStringLiteral("CREATE INDEX stations_listing ON stations(country, name COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX stations_favourites ON stations(country, name COLLATE NOCASE) WHERE favourite <> 0"),
        QStringLiteral("CREATE INDEX stations_played ON stations(play_count DESC, last_played DESC) WHERE play_count > 0"),
        QStringLiteral("CREATE INDEX stations_source ON stations(source)"),
        QStringLiteral("CREATE INDEX stations_tags ON stations(tags)"),
        // Moves when a station comes, goes or changes country or tags, and only then (not
        // with plays or favourites): the index of countries and tags is counted again.
        QStringLiteral("CREATE TABLE listing_version (v INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO listing_version (v) VALUES (0)"),
        QStringLiteral("CREATE TRIGGER stations_listing_ai AFTER INSERT ON stations BEGIN UPDATE listing_version SET v = v + 1; END"),
        QStringLiteral("CREATE TRIGGER stations_listing_ad AFTER DELETE ON stations BEGIN UPDATE listing_version SET v = v + 1; END"),
        QStringLiteral("CREATE TRIGGER stations_listing_au AFTER UPDATE OF country, tags ON stations BEGIN"
                       " UPDATE listing_version SET v = v + 1; END"),
    },
};

bool isDamage(const QSqlError& e)
{
    // SQLITE_CORRUPT and SQLITE_NOTADB
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

Station fromRecord(const QSqlQuery& q)
{
    Station s;
    s.id = q.value(0).toLongLong();
    s.slug = q.value(1).toString();
    s.name = q.value(2).toString();
    s.country = q.value(3).toString();
    s.tags = q.value(4).toString();
    s.codec = q.value(5).toString();
    s.bitrate = q.value(6).toInt();
    s.homepage = q.value(7).toString();
    s.streamUrl = q.value(8).toString();
    s.source = q.value(9).toString();
    s.health = q.value(10).toString();
    s.favourite = q.value(11).toInt() != 0;
    s.playCount = q.value(12).toInt();
    s.lastPlayed = q.value(13).toString();
    return s;
}

const char* kColumns = "id, slug, name, country, tags, codec, bitrate, homepage, stream_url, source,"
                       " health, favourite, play_count, last_played";

// The user's words as an FTS5 query: each word a quoted prefix, all of them required.
QString ftsQuery(const QString& words)
{
    QStringList parts;
    for (QString w : StationText::oneLine(words, 200).split(u' ', Qt::SkipEmptyParts)) {
        w.replace(u'"', QStringLiteral("\"\""));
        parts << u'"' + w + QStringLiteral("\"*");
        if (parts.size() == 8) break;
    }
    return parts.join(u' ');
}

// A text for a NOT NULL column: Qt binds a null string as NULL.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// For a big import: the changed pages stay in memory until the commit instead of being
// written out early (and again) when SQLite's small default cache fills up.
class ImportCache {
public:
    ImportCache(const QSqlDatabase& db, qsizetype stations) : m_db(db)
    {
        if (stations < 1000) return;
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("PRAGMA cache_size")) && q.next()) m_before = q.value(0).toString();
        q.finish();
        if (!m_before.isEmpty()) q.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    }
    ~ImportCache()
    {
        if (!m_before.isEmpty()) QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size = ") + m_before);
    }
    ImportCache(const ImportCache&) = delete;
    ImportCache& operator=(const ImportCache&) = delete;

private:
    QSqlDatabase m_db;
    QString m_before;
};

} // namespace

Catalogue::Catalogue()
    : m_connection(QStringLiteral("catalogue-%1").arg(s_connections.fetchAndAddRelaxed(1)))
{
}

Catalogue::~Catalogue()
{
    m_ownChanges.reset();
    m_othersChanges.reset();
    if (m_db.isValid()) m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool Catalogue::open(const QString& path)
{
    m_error.clear();
    m_notice.clear();
    bool damaged = false;
    if (openFile(path, &damaged)) return true;
    if (!damaged) return false;
    // Set the damaged file aside under a name of its own and start afresh.
    m_db.close();
    const QString aside = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (!QFile::rename(path, aside)) {
        m_error = QStringLiteral("the catalogue %1 is damaged and cannot be set aside").arg(path);
        return false;
    }
    for (const char* extra : {"-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(extra));
    m_notice = QStringLiteral("the catalogue %1 was damaged; it is kept as %2 and a new one was made")
                   .arg(path, aside);
    damaged = false;
    if (openFile(path, &damaged)) return true;
    return false;
}

bool Catalogue::openFile(const QString& path, bool* damaged)
{
    if (!QSqlDatabase::contains(m_connection)) m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    m_ownChanges.reset();
    m_othersChanges.reset();
    ++m_opens;
    if (!m_db.open()) {
        m_error = QStringLiteral("cannot open the catalogue %1: %2").arg(path, m_db.lastError().text());
        return false;
    }
    QSqlQuery check(m_db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        *damaged = isDamage(check.lastError());
        m_error = QStringLiteral("cannot read the catalogue %1: %2").arg(path, check.lastError().text());
        return false;
    }
    if (!check.next() || check.value(0).toString() != QLatin1String("ok")) {
        *damaged = true;
        m_error = QStringLiteral("the catalogue %1 is damaged").arg(path);
        return false;
    }
    check.finish();
    return migrate(damaged);
}

bool Catalogue::migrate(bool* damaged)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        *damaged = isDamage(q.lastError());
        m_error = QStringLiteral("cannot read the catalogue's version: %1").arg(q.lastError().text());
        return false;
    }
    const int version = q.value(0).toInt();
    q.finish();
    if (version > kSchemaVersion) {
        m_error = QStringLiteral("the catalogue was made by a newer version (schema %1, this one knows %2)")
                      .arg(version).arg(kSchemaVersion);
        return false;
    }
    for (int v = version; v < kSchemaVersion; ++v) {
        m_db.transaction();
        bool ok = true;
        for (const QString& sql : kMigrations[v]) {
            if (!q.exec(sql)) {
                ok = false;
                *damaged = isDamage(q.lastError());
                m_error = QStringLiteral("cannot bring the catalogue to version %1: %2").arg(v + 1).arg(q.lastError().text());
                break;
            }
        }
        if (ok) ok = q.exec(QStringLiteral("PRAGMA user_version = %1").arg(v + 1));
        if (!ok || !m_db.commit()) {
            m_db.rollback();
            if (m_error.isEmpty()) m_error = QStringLiteral("cannot bring the catalogue to version %1").arg(v + 1);
            return false;
        }
    }
    return true;
}

QString Catalogue::freeSlug(const QString& wanted)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM stations WHERE slug = ?"));
    return freeSlug(q, wanted);
}

QString Catalogue::freeSlug(QSqlQuery& taken, const QString& wanted)
{
    for (int n = 1;; ++n) {
        const QString slug = n == 1 ? wanted : wanted + QStringLiteral("-%1").arg(n);
        taken.addBindValue(slug);
        if (!taken.exec()) return QString();
        if (!taken.next()) return slug;
    }
}

bool Catalogue::addStations(const QList<Station>& stations, int* added)
{
    if (added) *added = 0;
    const ImportCache cache(m_db, stations.size());
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    QSqlQuery find(m_db), insert(m_db), update(m_db), taken(m_db);
    find.prepare(QStringLiteral("SELECT id, source FROM stations WHERE stream_url = ?"));
    taken.prepare(QStringLiteral("SELECT 1 FROM stations WHERE slug = ?"));
    insert.prepare(QStringLiteral("INSERT INTO stations (slug, name, country, tags, codec, bitrate, homepage, stream_url, source)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    update.prepare(QStringLiteral("UPDATE stations SET name = ?, country = ?, tags = ?, homepage = ? WHERE id = ?"));
    bool ok = true;
    for (const Station& s : stations) {
        find.addBindValue(s.streamUrl);
        if (!(ok = find.exec())) break;
        if (find.next()) {
            const qint64 id = find.value(0).toLongLong();
            const bool builtIn = find.value(1).toString() == QLatin1String("demo");
            find.finish();
            if (builtIn) continue;
            for (const QVariant& v : QVariantList{text(s.name), text(s.country), text(s.tags), text(s.homepage), id}) update.addBindValue(v);
            if (!(ok = update.exec())) break;
            continue;
        }
        const QString slug = freeSlug(taken, StationText::slugOf(s.name));
        if (!(ok = !slug.isEmpty())) break;
        for (const QVariant& v : QVariantList{slug, text(s.name), text(s.country), text(s.tags), text(s.codec), s.bitrate, text(s.homepage), s.streamUrl, text(s.source)})
            insert.addBindValue(v);
        if (!(ok = insert.exec())) break;
        if (added) ++*added;
    }
    if (ok && m_db.commit()) return true;
    m_error = QStringLiteral("the catalogue was not changed: %1").arg(m_db.lastError().text());
    m_db.rollback();
    if (added) *added = 0;
    return false;
}

bool Catalogue::putBuiltIn(const QList<Station>& stations)
{
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO stations (slug, name, country, tags, codec, bitrate, homepage, stream_url, source)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'demo') ON CONFLICT(slug) DO UPDATE SET"
                             " name = excluded.name, country = excluded.country, tags = excluded.tags,"
                             " codec = excluded.codec, bitrate = excluded.bitrate, homepage = excluded.homepage,"
                             " stream_url = excluded.stream_url, source = 'demo'"));
    bool ok = true;
    for (const Station& s : stations) {
        for (const QVariant& v : QVariantList{s.slug, text(s.name), text(s.country), text(s.tags), text(s.codec), s.bitrate, text(s.homepage), s.streamUrl})
            q.addBindValue(v);
        if (!(ok = q.exec())) break;
    }
    if (ok && m_db.commit()) return true;
    m_error = q.lastError().text();
    m_db.rollback();
    return false;
}

std::optional<Station> Catalogue::bySlug(const QString& slug)
{
    const QList<Station> found = select(QStringLiteral("slug = ?"), {slug}, QStringLiteral("id"), 0, 1);
    if (found.isEmpty()) return std::nullopt;
    return found.first();
}

bool Catalogue::countPlay(const QString& slug)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE stations SET play_count = play_count + 1, last_played = ? WHERE slug = ?"));
    // Milliseconds, so that plays in one second keep their order.
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    q.addBindValue(slug);
    return q.exec() && q.numRowsAffected() == 1;
}

bool Catalogue::setFavourite(const QString& slug, bool on)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE stations SET favourite = ? WHERE slug = ?"));
    q.addBindValue(on ? 1 : 0);
    q.addBindValue(slug);
    return q.exec() && q.numRowsAffected() == 1;
}

QList<Station> Catalogue::select(const QString& where, const QVariantList& values, const QString& order,
                                 int offset, int limit)
{
    QList<Station> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM stations WHERE %2 ORDER BY %3 LIMIT ? OFFSET ?")
                  .arg(QLatin1String(kColumns), where, order));
    for (const QVariant& v : values) q.addBindValue(v);
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec()) return out;
    while (q.next()) out << fromRecord(q);
    return out;
}

QList<Station> Catalogue::favourites()
{
    return select(QStringLiteral("favourite <> 0"), {}, QStringLiteral("country, name COLLATE NOCASE"), 0, 500);
}

QList<Station> Catalogue::imported(int offset, int limit)
{
    return select(QStringLiteral("source <> 'demo' AND source <> 'directory'"), {}, QStringLiteral("country, name COLLATE NOCASE"), offset, limit);
}

QList<Station> Catalogue::builtIn()
{
    return select(QStringLiteral("source = 'demo'"), {}, QStringLiteral("id"), 0, 100);
}

QList<Station> Catalogue::mostPlayed(int limit)
{
    return select(QStringLiteral("play_count > 0"), {}, QStringLiteral("play_count DESC, last_played DESC"), 0, limit);
}

QList<Station> Catalogue::inCountry(const QString& country, int offset, int limit)
{
    return select(QStringLiteral("country = ?"), {country}, QStringLiteral("name COLLATE NOCASE"), offset, limit);
}

QList<Station> Catalogue::withTag(const QString& tag, int offset, int limit)
{
    return select(QStringLiteral("instr(',' || tags || ',', ',' || ? || ',') > 0"), {tag},
                  QStringLiteral("name COLLATE NOCASE"), offset, limit);
}

QList<Station> Catalogue::search(const QString& words, int offset, int limit)
{
    const QString match = ftsQuery(words);
    if (match.isEmpty()) return {};
    return select(QStringLiteral("id IN (SELECT rowid FROM stations_fts WHERE stations_fts MATCH ?)"), {match},
                  QStringLiteral("name COLLATE NOCASE"), offset, limit);
}

QByteArray Catalogue::listingMark()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT v FROM listing_version")) || !q.next()) return {};
    return QByteArray::number(m_opens) + ' ' + q.value(0).toByteArray();
}

QList<QPair<QString, int>> Catalogue::countries()
{
    const QByteArray mark = listingMark();
    if (!mark.isEmpty() && mark == m_countriesMark) return m_countries;
    QList<QPair<QString, int>> out;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT country, count(*) FROM stations GROUP BY country ORDER BY country COLLATE NOCASE")))
        return out;
    while (q.next()) out.append({q.value(0).toString(), q.value(1).toInt()});
    m_countriesMark = mark;
    m_countries = out;
    return out;
}

QList<QPair<QString, int>> Catalogue::tags(int limit)
{
    const QByteArray mark = listingMark();
    if (mark.isEmpty() || mark != m_tagsMark) {
        QMap<QString, int> counts;
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // Stations share their tag lists: each list is split once.
        if (!q.exec(QStringLiteral("SELECT tags, count(*) FROM stations WHERE tags <> '' GROUP BY tags"))) return {};
        while (q.next()) {
            const int n = q.value(1).toInt();
            for (const QString& t : q.value(0).toString().split(u',', Qt::SkipEmptyParts)) counts[t] += n;
        }
        m_tags.clear();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) m_tags.append({it.key(), it.value()});
        std::stable_sort(m_tags.begin(), m_tags.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        m_tagsMark = mark;
    }
    QList<QPair<QString, int>> out = m_tags;
    if (out.size() > limit) out.resize(limit);
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
const QString kInitial = QStringLiteral("(CASE WHEN upper(substr(name, 1, 1)) BETWEEN 'A' AND 'Z' THEN upper(substr(name, 1, 1))"
                                        " WHEN substr(name, 1, 1) BETWEEN '0' AND '9' THEN '0-9' ELSE '#' END)");
}

QList<Station> Catalogue::byInitial(const QString& initial, int offset, int limit)
{
    return select(kInitial + QStringLiteral(" = ?"), {initial}, QStringLiteral("name COLLATE NOCASE"), offset, limit);
}

QList<QPair<QString, int>> Catalogue::initials()
{
    QList<QPair<QString, int>> out;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT %1 AS initial, count(*) FROM stations GROUP BY initial ORDER BY initial = '#', initial").arg(kInitial)))
        return out;
    while (q.next()) out.append({q.value(0).toString(), q.value(1).toInt()});
    return out;
}

int Catalogue::stationCount()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT count(*) FROM stations")) && q.next() ? q.value(0).toInt() : 0;
}

QList<Station> Catalogue::recentlyPlayed(int offset, int limit)
{
    return select(QStringLiteral("last_played <> ''"), {}, QStringLiteral("last_played DESC, id DESC"), offset, limit);
}

QList<Station> Catalogue::mostPlayedIn(const QString& country, int limit)
{
    return select(QStringLiteral("country = ? AND play_count > 0"), {country}, QStringLiteral("play_count DESC, last_played DESC"), 0, limit);
}

std::optional<Station> Catalogue::byAddress(const QString& address)
{
    const QList<Station> found = select(QStringLiteral("stream_url = ?"), {address}, QStringLiteral("id"), 0, 1);
    if (found.isEmpty()) return std::nullopt;
    return found.first();
}

QList<Station> Catalogue::dueForCheck(const QString& okBefore, const QString& deadBefore, int limit)
{
    // Never checked (or marked for a check) first. Of the directory's many thousands, only
    // the listener's own (played, favourite, reported): the directory checks its stations.
    return select(QStringLiteral("NOT ((substr(health, 1, 3) = 'ok ' AND substr(health, 4) >= ?)"
                                 " OR (substr(health, 1, 5) = 'dead ' AND substr(health, 6) >= ?))"
                                 " AND (source <> 'directory' OR favourite <> 0 OR play_count > 0 OR health = 'check')"),
                  {okBefore, deadBefore},
                  QStringLiteral("(substr(health, 1, 3) = 'ok ' OR substr(health, 1, 5) = 'dead '), health, id"), 0, limit);
}

bool Catalogue::setHealth(const QString& slug, const QString& health)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE stations SET health = ? WHERE slug = ?"));
    q.addBindValue(text(health));
    q.addBindValue(slug);
    return q.exec() && q.numRowsAffected() == 1;
}

QByteArray Catalogue::ownChangeMark()
{
    // Counts rows written by this connection; the number of opens tells a new connection.
    if (!m_ownChanges) {
        m_ownChanges = std::make_unique<QSqlQuery>(m_db);
        if (!m_ownChanges->prepare(QStringLiteral("SELECT total_changes()"))) return {};
    }
    if (!m_ownChanges->exec() || !m_ownChanges->next()) return {};
    const QByteArray mark = QByteArray::number(m_opens) + ' ' + m_ownChanges->value(0).toByteArray();
    m_ownChanges->finish();
    return mark;
}

QByteArray Catalogue::othersChangeMark()
{
    // data_version does not move with this connection's own commits, only with the others'.
    if (!m_othersChanges) {
        m_othersChanges = std::make_unique<QSqlQuery>(m_db);
        if (!m_othersChanges->prepare(QStringLiteral("PRAGMA data_version"))) return {};
    }
    if (!m_othersChanges->exec() || !m_othersChanges->next()) return {};
    const QByteArray mark = QByteArray::number(m_opens) + ' ' + m_othersChanges->value(0).toByteArray();
    m_othersChanges->finish();
    return mark;
}
