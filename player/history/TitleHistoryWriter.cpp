// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleHistoryWriter.h"

#include "player/history/TitleHistoryStore.h"

#include <QDateTime>
#include <QMetaObject>
#include <atomic>
#include <functional>

namespace {
std::atomic<int> g_writers{0};
}

TitleHistoryWriter::TitleHistoryWriter(const QString& path, QObject* parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("title history"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
    const QString connection = QStringLiteral("title-history-writer-%1").arg(g_writers.fetch_add(1));
    QMetaObject::invokeMethod(m_worker, [this, path, connection] {
        m_store = new TitleHistoryStore(connection);
        const auto opened = m_store->open(path, true);
        if (opened == TitleHistoryStore::Opened::SetAside) emit setAside(m_store->setAsideTo());
        if (opened == TitleHistoryStore::Opened::Failed) {
            m_stopped = true;
            emit stopped();
        }
    }, Qt::QueuedConnection);
}

TitleHistoryWriter::~TitleHistoryWriter()
{
    QMetaObject::invokeMethod(m_worker, [this] {
        delete m_store;
        m_store = nullptr;
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TitleHistoryWriter::post(std::function<void(TitleHistoryStore&)> work)
{
    QMetaObject::invokeMethod(m_worker, [this, work = std::move(work)] {
        if (m_stopped || !m_store) return;
        work(*m_store);
        switch (m_store->lastFault()) {
        case TitleHistoryStore::Fault::None:
            emit changed();
            break;
        case TitleHistoryStore::Fault::DiskFull:
            m_stopped = true;
            emit stopped();
            break;
        case TitleHistoryStore::Fault::Damaged:
            // Damaged while in use: set aside and go on in a new file.
            m_lastId = 0;
            switch (m_store->open(m_store->path(), true)) {
            case TitleHistoryStore::Opened::Ready: break;
            case TitleHistoryStore::Opened::SetAside: emit setAside(m_store->setAsideTo()); break;
            case TitleHistoryStore::Opened::Failed:
                m_stopped = true;
                emit stopped();
                break;
            }
            break;
        case TitleHistoryStore::Fault::Other:
            break;
        }
    }, Qt::QueuedConnection);
}

void TitleHistoryWriter::begin(const TitleEntry& entry)
{
    post([this, entry](TitleHistoryStore& store) { m_lastId = store.add(entry); });
}

void TitleHistoryWriter::finish(qint64 heardSeconds)
{
    post([this, heardSeconds](TitleHistoryStore& store) {
        if (m_lastId > 0) store.setHeard(m_lastId, heardSeconds);
        m_lastId = 0;
    });
}

void TitleHistoryWriter::clearAll()
{
    post([this](TitleHistoryStore& store) {
        store.clearAll();
        m_lastId = 0;
    });
}

void TitleHistoryWriter::clearOlderThan(int days)
{
    post([days](TitleHistoryStore& store) { store.clearOlderThan(days, QDateTime::currentMSecsSinceEpoch()); });
}

void TitleHistoryWriter::flush()
{
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}
