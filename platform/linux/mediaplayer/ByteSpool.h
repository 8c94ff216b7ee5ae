// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// A first-in first-out queue of bytes in one file of a fixed largest size, used as a
// ring: what comes in beyond the capacity pushes the oldest unread bytes out. The file
// goes when the spool does.
class ByteSpool {
public:
    ByteSpool() = default;
    ~ByteSpool();
    ByteSpool(const ByteSpool&) = delete;
    ByteSpool& operator=(const ByteSpool&) = delete;

    // A new empty spool in a new file of folder (made when missing); false when no file
    // could be made there.
    bool open(const QString& folder, qint64 capacity);
    bool isOpen() const { return m_file.isOpen(); }
    qint64 capacity() const { return m_capacity; }
    qint64 size() const { return m_size; }
    QString fileName() const { return m_file.fileName(); }

    // Appends data; returns how many of the oldest unread bytes were dropped to make room,
    // or -1 when the file could not be written (nothing was then appended).
    qint64 append(const QByteArray& data);
    // Up to max of the oldest bytes, taken out of the spool.
    QByteArray take(qint64 max);
    // Drops every unread byte.
    void clear();
    // Closes and removes the file.
    void remove();

private:
    bool writeAt(qint64 at, const char* data, qint64 n);

    QFile m_file;
    qint64 m_capacity = 0;
    qint64 m_readAt = 0;   // in the file
    qint64 m_size = 0;
};
