// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/history/TitleEntry.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// The title history in one SQLite file: titles newest first, full-text search over
// title, channel and country. One store per connection (and so per thread).
class TitleHistoryStore {
public:
    enum class Opened { Ready, SetAside, Failed };
    // DiskFull: the disk takes no more (full, over quota, failing writes).
    enum class Fault { None, DiskFull, Damaged, Other };

    explicit TitleHistoryStore(QString connectionName);
    ~TitleHistoryStore();
    TitleHistoryStore(const TitleHistoryStore&) = delete;
    TitleHistoryStore& operator=(const TitleHistoryStore&) = delete;

    // verify (the writer): a file that cannot be read, written or trusted is moved aside
    // (its name gets ".set-aside-<time>") and a new one started: Opened::SetAside, see
    // setAsideTo(). Without it (a reader) the file is only opened.
    Opened open(const QString& path, bool verify);
    bool isOpen() const;
    QString setAsideTo() const { return m_setAsideTo; }
    QString path() const { return m_path; }
    Fault lastFault() const { return m_fault; }

    qint64 add(const TitleEntry& entry);               // the new entry's id, 0 when not written
    bool setHeard(qint64 id, qint64 seconds);
    bool clearAll();
    bool clearOlderThan(int days, qint64 nowMs);

    // limit < 0: all of them.
    QList<TitleEntry> newest(int limit);
    QList<TitleEntry> search(const QString& text, int limit);
    qint64 count();

    // The query behind newest() (text empty) or search(), ready to run, for models.
    QSqlQuery select(const QString& text, int limit);
    static TitleEntry entryOf(const QSqlQuery& query);
    // What a user typed as an FTS5 query: each word a prefix, all of them needed; "" for none.
    static QString matchExpression(const QString& text);

private:
    bool openFile(const QString& path);
    bool createSchema();
    bool trustworthy();
    void closeFile();
    bool run(QSqlQuery& query);
    bool exec(const QString& sql);
    QList<TitleEntry> read(QSqlQuery query);

    QString m_connection;
    QString m_path;
    QString m_setAsideTo;
    Fault m_fault = Fault::None;
};
