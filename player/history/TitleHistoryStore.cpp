// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleHistoryStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <utility>

namespace {

// SQLite's primary result codes that matter here.
constexpr int kBusy = 5;
constexpr int kLocked = 6;
constexpr int kIoError = 10;
constexpr int kCorrupt = 11;
constexpr int kFull = 13;
constexpr int kNotADatabase = 26;

int sqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}

// A null text would be bound as NULL.
QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

const char* const kColumns = "t.id, t.title, t.channel, t.country, t.address, t.started, t.heard";

}

TitleHistoryStore::TitleHistoryStore(QString connectionName) : m_connection(std::move(connectionName)) {}

TitleHistoryStore::~TitleHistoryStore() { closeFile(); }

bool TitleHistoryStore::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

void TitleHistoryStore::closeFile()
{
    if (!QSqlDatabase::contains(m_connection)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool TitleHistoryStore::openFile(const QString& path)
{
    closeFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // A writer of another connection is waited for a moment, never for long.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    return db.open();
}

TitleHistoryStore::Opened TitleHistoryStore::open(const QString& path, bool verify)
{
    m_setAsideTo.clear();
    m_path = path;
    m_fault = Fault::None;
    // A reader leaves the file as it finds it.
    if (openFile(path) && (!verify || (trustworthy() && createSchema()))) return Opened::Ready;
    if (!verify) return Opened::Failed;
    closeFile();
    // Set aside with its journal, so that the new file starts clean.
    const QString aside = path + QStringLiteral(".set-aside-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::exists(path) && !QFile::rename(path, aside)) return Opened::Failed;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (QFile::exists(path + QLatin1String(suffix)) && !QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix)))
            QFile::remove(path + QLatin1String(suffix));
    m_setAsideTo = aside;
    if (openFile(path) && createSchema()) return Opened::SetAside;
    closeFile();
    return Opened::Failed;
}

bool TitleHistoryStore::trustworthy()
{
    QSqlQuery check(QSqlDatabase::database(m_connection, false));
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next()
        || check.value(0).toString() != QLatin1String("ok"))
        return false;
    check.finish();
    // Someone else holding the file for writing past the wait is a locked file.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;
    return exec(QStringLiteral("COMMIT"));
}

bool TitleHistoryStore::createSchema()
{
    static const char* const statements[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS titles(id INTEGER PRIMARY KEY, title TEXT NOT NULL,"
        " channel TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '',"
        " started INTEGER NOT NULL, heard INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS titles_started ON titles(started, id)",
        "CREATE VIRTUAL TABLE IF NOT EXISTS titles_fts USING fts5(title, channel, country,"
        " content='titles', content_rowid='id', tokenize='unicode61 remove_diacritics 2')",
        "CREATE TRIGGER IF NOT EXISTS titles_ai AFTER INSERT ON titles BEGIN"
        " INSERT INTO titles_fts(rowid, title, channel, country) VALUES (new.id, new.title, new.channel, new.country); END",
        "CREATE TRIGGER IF NOT EXISTS titles_ad AFTER DELETE ON titles BEGIN"
        " INSERT INTO titles_fts(titles_fts, rowid, title, channel, country)"
        " VALUES ('delete', old.id, old.title, old.channel, old.country); END",
    };
    for (const char* sql : statements)
        if (!exec(QString::fromLatin1(sql))) return false;
    return true;
}

bool TitleHistoryStore::run(QSqlQuery& query)
{
    if (query.exec()) {
        m_fault = Fault::None;
        return true;
    }
    switch (sqliteCode(query.lastError())) {
    // Out of room, over the user's quota or past the file size limit: no write will do.
    case kFull:
    case kIoError: m_fault = Fault::DiskFull; break;
    case kCorrupt:
    case kNotADatabase: m_fault = Fault::Damaged; break;
    case kBusy:
    case kLocked:
    default: m_fault = Fault::Other; break;
    }
    return false;
}

bool TitleHistoryStore::exec(const QString& sql)
{
    if (!isOpen()) return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return query.prepare(sql) && run(query);
}

qint64 TitleHistoryStore::add(const TitleEntry& e)
{
    if (!isOpen()) return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO titles(title, channel, country, address, started, heard) VALUES (?, ?, ?, ?, ?, ?)"));
    query.addBindValue(text(e.title));
    query.addBindValue(text(e.channel));
    query.addBindValue(text(e.country));
    query.addBindValue(text(e.address));
    query.addBindValue(e.startedMs);
    query.addBindValue(e.heardSeconds);
    if (!run(query)) return 0;
    return query.lastInsertId().toLongLong();
}

bool TitleHistoryStore::setHeard(qint64 id, qint64 seconds)
{
    if (!isOpen()) return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE titles SET heard = ? WHERE id = ?"));
    query.addBindValue(seconds);
    query.addBindValue(id);
    return run(query);
}

bool TitleHistoryStore::clearAll()
{
    // The search index is emptied in one step, not row by row.
    return exec(QStringLiteral("BEGIN")) && exec(QStringLiteral("DROP TRIGGER titles_ad"))
           && exec(QStringLiteral("DELETE FROM titles"))
           && exec(QStringLiteral("INSERT INTO titles_fts(titles_fts) VALUES ('delete-all')"))
           && exec(QStringLiteral("COMMIT")) && createSchema();
}

bool TitleHistoryStore::clearOlderThan(int days, qint64 nowMs)
{
    if (!isOpen() || days < 0) return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM titles WHERE started < ?"));
    query.addBindValue(nowMs - qint64(days) * 24 * 3600 * 1000);
    return run(query);
}

QString TitleHistoryStore::matchExpression(const QString& text)
{
    QStringList words;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString word : text.split(blanks, Qt::SkipEmptyParts)) {
        // A word of punctuation alone is no word of the index.
        if (!std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); })) continue;
        words << QLatin1Char('"') + word.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\"*");
    }
    return words.join(QLatin1Char(' '));
}

QSqlQuery TitleHistoryStore::select(const QString& text, int limit)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const QString match = matchExpression(text);
    const QString columns = QString::fromLatin1(kColumns);
    if (match.isEmpty())
        query.prepare(QStringLiteral("SELECT %1 FROM titles t ORDER BY t.started DESC, t.id DESC LIMIT ?").arg(columns));
    else
        query.prepare(QStringLiteral("SELECT %1 FROM titles_fts f JOIN titles t ON t.id = f.rowid WHERE titles_fts MATCH ?"
                                     " ORDER BY t.started DESC, t.id DESC LIMIT ?").arg(columns));
    if (!match.isEmpty()) query.addBindValue(match);
    query.addBindValue(limit);
    return query;
}

TitleEntry TitleHistoryStore::entryOf(const QSqlQuery& q)
{
    return TitleEntry{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toLongLong(), q.value(6).toLongLong()};
}

QList<TitleEntry> TitleHistoryStore::read(QSqlQuery query)
{
    QList<TitleEntry> out;
    query.setForwardOnly(true);
    if (!isOpen() || !run(query)) return out;
    while (query.next()) out << entryOf(query);
    return out;
}

QList<TitleEntry> TitleHistoryStore::newest(int limit) { return read(select(QString(), limit)); }

QList<TitleEntry> TitleHistoryStore::search(const QString& text, int limit)
{
    if (matchExpression(text).isEmpty()) return {};
    return read(select(text, limit));
}

qint64 TitleHistoryStore::count()
{
    if (!isOpen()) return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT count(*) FROM titles"));
    return run(query) && query.next() ? query.value(0).toLongLong() : 0;
}
