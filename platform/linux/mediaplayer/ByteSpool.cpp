// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/ByteSpool.h"

#include <QDir>
#include <QTemporaryFile>

ByteSpool::~ByteSpool()
{
    remove();
}

bool ByteSpool::open(const QString& folder, qint64 capacity)
{
    remove();
    if (capacity <= 0 || !QDir().mkpath(folder))
        return false;
    // A name of its own, readable by the user only.
    QTemporaryFile named(folder + QStringLiteral("/spool-XXXXXX"));
    named.setAutoRemove(false);
    if (!named.open())
        return false;
    const QString name = named.fileName();
    named.close();
    m_file.setFileName(name);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        QFile::remove(name);
        return false;
    }
    m_capacity = capacity;
    m_readAt = 0;
    m_size = 0;
    return true;
}

bool ByteSpool::writeAt(qint64 at, const char* data, qint64 n)
{
    return m_file.seek(at) && m_file.write(data, n) == n;
}

qint64 ByteSpool::append(const QByteArray& data)
{
    if (!m_file.isOpen())
        return -1;
    // Only the newest capacity bytes of data can stay.
    const char* from = data.constData();
    qint64 n = data.size();
    qint64 dropped = 0;
    if (n > m_capacity) {
        dropped += n - m_capacity;
        from += n - m_capacity;
        n = m_capacity;
    }
    const qint64 over = m_size + n - m_capacity;
    qint64 writeAt = (m_readAt + m_size) % m_capacity;
    const qint64 first = qMin(n, m_capacity - writeAt);
    if (!this->writeAt(writeAt, from, first) || (n > first && !this->writeAt(0, from + first, n - first)))
        return -1;
    if (over > 0) {
        m_readAt = (m_readAt + over) % m_capacity;
        m_size -= over;
        dropped += over;
    }
    m_size += n;
    return dropped;
}

QByteArray ByteSpool::take(qint64 max)
{
    const qint64 n = qMin(max, m_size);
    if (n <= 0 || !m_file.isOpen())
        return {};
    QByteArray out;
    const qint64 first = qMin(n, m_capacity - m_readAt);
    if (!m_file.seek(m_readAt))
        return {};
    out = m_file.read(first);
    if (n > first && m_file.seek(0))
        out += m_file.read(n - first);
    m_readAt = (m_readAt + out.size()) % m_capacity;
    m_size -= out.size();
    return out;
}

void ByteSpool::clear()
{
    m_readAt = 0;
    m_size = 0;
}

void ByteSpool::remove()
{
    if (m_file.fileName().isEmpty())
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
    m_file.setFileName(QString());
    m_size = 0;
    m_readAt = 0;
}
