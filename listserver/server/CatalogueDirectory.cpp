// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's side of the directory: its stations by the directory's ids, and the state
// the directory client keeps between runs.
#include "listserver/server/Catalogue.h"

#include "listserver/server/StationText.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

} // namespace

bool Catalogue::putDirectory(const QList<DirectoryEntry>& entries, int* added, int* updated)
{
    if (added) *added = 0;
    if (updated) *updated = 0;
    int newOnes = 0, changed = 0;
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    QSqlQuery find(m_db), taken(m_db), insert(m_db), update(m_db);
    find.prepare(QStringLiteral("SELECT id, directory_change FROM stations WHERE directory_uuid = ?"));
    taken.prepare(QStringLiteral("SELECT 1 FROM stations WHERE stream_url = ? AND (directory_uuid IS NULL OR directory_uuid <> ?)"));
    insert.prepare(QStringLiteral("INSERT INTO stations (slug, name, country, tags, codec, bitrate, homepage, stream_url, source,"
                                  " directory_uuid, directory_change) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'directory', ?, ?)"));
    update.prepare(QStringLiteral("UPDATE stations SET name = ?, country = ?, tags = ?, codec = ?, bitrate = ?, homepage = ?,"
                                  " stream_url = ?, directory_change = ? WHERE id = ?"));
    bool ok = true;
    for (const DirectoryEntry& e : entries) {
        const Station& s = e.station;
        // Another station (the user's own, a demo channel, a duplicate in the directory) has the address.
        taken.addBindValue(s.streamUrl);
        taken.addBindValue(e.uuid);
        if (!(ok = taken.exec())) break;
        const bool addressTaken = taken.next();
        taken.finish();
        if (addressTaken) continue;
        find.addBindValue(e.uuid);
        if (!(ok = find.exec())) break;
        if (find.next()) {
            const qint64 id = find.value(0).toLongLong();
            const bool same = !e.change.isEmpty() && find.value(1).toString() == e.change;
            find.finish();
            if (same) continue;
            for (const QVariant& v : QVariantList{text(s.name), text(s.country), text(s.tags), text(s.codec), s.bitrate,
                                                  text(s.homepage), s.streamUrl, text(e.change), id})
                update.addBindValue(v);
            if (!(ok = update.exec())) break;
            ++changed;
            continue;
        }
        find.finish();
        const QString slug = freeSlug(StationText::slugOf(s.name));
        if (!(ok = !slug.isEmpty())) break;
        for (const QVariant& v : QVariantList{slug, text(s.name), text(s.country), text(s.tags), text(s.codec), s.bitrate,
                                              text(s.homepage), s.streamUrl, e.uuid, text(e.change)})
            insert.addBindValue(v);
        if (!(ok = insert.exec())) break;
        ++newOnes;
    }
    if (ok && m_db.commit()) {
        if (added) *added = newOnes;
        if (updated) *updated = changed;
        return true;
    }
    m_error = QStringLiteral("the catalogue was not changed: %1").arg(m_db.lastError().text());
    m_db.rollback();
    return false;
}

bool Catalogue::dropDirectoryExcept(const QSet<QString>& keep, int* removed)
{
    if (removed) *removed = 0;
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    QSqlQuery all(m_db), drop(m_db);
    all.setForwardOnly(true);
    QList<qint64> gone;
    bool ok = all.exec(QStringLiteral("SELECT id, directory_uuid FROM stations WHERE directory_uuid IS NOT NULL AND favourite = 0"));
    while (ok && all.next())
        if (!keep.contains(all.value(1).toString())) gone << all.value(0).toLongLong();
    all.finish();
    drop.prepare(QStringLiteral("DELETE FROM stations WHERE id = ?"));
    for (qint64 id : gone) {
        if (!ok) break;
        drop.addBindValue(id);
        ok = drop.exec();
    }
    if (ok && m_db.commit()) {
        if (removed) *removed = int(gone.size());
        return true;
    }
    m_error = QStringLiteral("the catalogue was not changed: %1").arg(m_db.lastError().text());
    m_db.rollback();
    return false;
}

QString Catalogue::directoryUuid(const QString& slug)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT directory_uuid FROM stations WHERE slug = ? AND directory_uuid IS NOT NULL"));
    q.addBindValue(slug);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

int Catalogue::directoryCount()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT count(*) FROM stations WHERE directory_uuid IS NOT NULL")) && q.next() ? q.value(0).toInt() : 0;
}

QString Catalogue::directoryState(const QString& key)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT value FROM directory_state WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

bool Catalogue::setDirectoryState(const QString& key, const QString& value)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO directory_state (key, value) VALUES (?, ?)"
                             " ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(text(value));
    return q.exec();
}
