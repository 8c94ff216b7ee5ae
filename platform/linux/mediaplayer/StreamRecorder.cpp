// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/StreamRecorder.h"

#include "platform/linux/mediaplayer/RecordingName.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <mutex>

StreamRecorder::StreamRecorder(Plan plan, std::function<void(const QString&)> stopped)
    : m_plan(std::move(plan)), m_stopped(std::move(stopped))
{
    // A file past the process's size limit must fail its write, not end the player.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
    m_thread = std::thread([this] { run(); });
}

StreamRecorder::~StreamRecorder()
{
    finish();
    if (m_thread.joinable())
        m_thread.join();
}

void StreamRecorder::feed(const QByteArray& bytes, const QString& title)
{
    if (bytes.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_finish)
            return;
        Item item{bytes, title, m_fed && title != m_lastTitle};
        m_fed = true;
        m_lastTitle = title;
        if (m_queued + bytes.size() > kMaxQueued) {
            m_finish = true;
            m_fault = QStringLiteral("Recording stopped: the disk does not keep up with the stream");
        } else {
            m_queued += bytes.size();
            m_queue.append(std::move(item));
        }
    }
    m_changed.notify_all();
}

void StreamRecorder::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finish = true;
    }
    m_changed.notify_all();
}

bool StreamRecorder::done() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

QString StreamRecorder::fault() const
{
    std::lock_guard lock(m_mutex);
    return m_fault;
}

QStringList StreamRecorder::files() const
{
    std::lock_guard lock(m_mutex);
    return m_files;
}

void StreamRecorder::run()
{
    if (!QDir().mkpath(m_plan.folder) || !QFileInfo(m_plan.folder).isWritable())
        fail(QStringLiteral("Recording stopped: cannot write in %1").arg(m_plan.folder));
    while (!m_failed) {
        QList<Item> items;
        bool finishing = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_finish || !m_queue.isEmpty(); });
            items = std::exchange(m_queue, {});
            m_queued = 0;
            finishing = m_finish;
        }
        for (const Item& item : std::as_const(items)) {
            if (!m_haveTitle) {
                m_title = item.title;
                m_haveTitle = true;
            }
            m_splitter.feed(item.bytes, item.newTitle ? std::optional<QString>(item.title) : std::nullopt);
            for (const FrameSplitter::Piece& piece : m_splitter.take()) {
                if (!write(piece))
                    break;
            }
            if (m_failed)
                break;
        }
        if (finishing)
            break;
    }
    if (!m_failed)
        closeSong(true);
    QString fault;
    {
        std::lock_guard lock(m_mutex);
        m_finish = true;
        fault = m_fault;
    }
    if (!fault.isEmpty() && m_stopped)
        m_stopped(fault);
    std::lock_guard lock(m_mutex);
    m_done = true;
}

bool StreamRecorder::write(const FrameSplitter::Piece& piece)
{
    if (piece.title) {
        closeSong(false);
        m_title = *piece.title;
        ++m_song;
    }
    // Whatever came before the first whole frame is the end of a frame begun before.
    if (!piece.frames && !m_sawFrame)
        return true;
    m_sawFrame = true;
    if (m_song == 0 && m_plan.partial == Partial::Drop)
        return true;
    if (!m_file && !openSong())
        return false;
    // Written by hand: a write cut short by a full disk or a size limit says why only in errno.
    const qint64 before = m_written;
    const char* at = piece.bytes.constData();
    qsizetype left = piece.bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(m_file->handle(), at, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        at += n;
        left -= n;
        m_written += n;
    }
    if (left == 0)
        return true;
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    // Back to the last whole frame, so that what was written plays to its end.
    if (::ftruncate(m_file->handle(), before) == 0)
        m_written = before;
    m_file->close();
    m_file.reset();
    return fail(QStringLiteral("Recording stopped: %1").arg(why));
}

bool StreamRecorder::openSong()
{
    const QString ending = m_splitter.format() == FrameSplitter::Format::Aac ? QStringLiteral(".aac") : QStringLiteral(".mp3");
    const QDateTime now = QDateTime::currentDateTime();
    const QString fallback = m_plan.station + now.toString(QStringLiteral(" yyyy-MM-dd HH-mm-ss"));
    const QString name = RecordingName::unused(RecordingName::safe(m_title, ending, fallback), ending,
                                               [this](const QString& n) { return QFileInfo::exists(m_plan.folder + QLatin1Char('/') + n); });
    const QString path = m_plan.folder + QLatin1Char('/') + name;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("Recording stopped: cannot write %1 (%2)").arg(path, file->errorString()));
    const auto [artist, title] = RecordingName::artistAndTitle(m_title);
    m_tags = SongTags{title, artist, m_plan.station, now.date().toString(Qt::ISODate), false};
    m_file = std::move(file);
    m_written = 0;
    std::lock_guard lock(m_mutex);
    m_files.append(path);
    return true;
}

void StreamRecorder::closeSong(bool last)
{
    if (!m_file)
        return;
    const QString path = m_file->fileName();
    m_file->close();
    m_file.reset();
    const bool partial = m_song == 0 || last;
    if (last && m_plan.partial == Partial::Drop) {
        QFile::remove(path);
        std::lock_guard lock(m_mutex);
        m_files.removeAll(path);
        return;
    }
    SongTags tags = m_tags;
    tags.partial = partial && m_plan.partial == Partial::Mark;
    // Untagged, the song is still whole: a full disk here is found by the next write.
    tags.writeTo(path);
}

bool StreamRecorder::fail(const QString& why)
{
    m_failed = true;
    std::lock_guard lock(m_mutex);
    if (m_fault.isEmpty())
        m_fault = why;
    m_queue.clear();
    m_queued = 0;
    return false;
}
