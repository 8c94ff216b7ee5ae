// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LockFileSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only this user can reach: the session's runtime folder, else the user's own
// state folder (never the shared temporary folder, where anyone could take the name).
QString privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) return runtime;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velmoria");
}

} // namespace

LockFileSingleInstance::~LockFileSingleInstance()
{
    if (m_fd >= 0) ::close(m_fd);   // closing releases the lock
}

QString LockFileSingleInstance::lockFilePath(const QString& programName)
{
    QString name = programName;
    name.replace(u'/', u'_');
    if (name.isEmpty()) name = QStringLiteral("program");
    return privateFolder() + u'/' + name + QStringLiteral(".lock");
}

bool LockFileSingleInstance::claim(const QString& programName)
{
    if (m_fd >= 0) return true;
    const QString file = lockFilePath(programName);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // No place for the lock (a read-only home): nothing shows another instance, so run.
    if (fd < 0) return true;
    int r;
    do { r = ::flock(fd, LOCK_EX | LOCK_NB); } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    m_fd = fd;
    return true;
}
