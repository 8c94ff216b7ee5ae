#include "platform/linux/core/LockFileSingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LockFileSingleInstance::~LockFileSingleInstance()
{
    if (m_fd >= 0) ::close(m_fd);   // closing releases the lock
}

QString LockFileSingleInstance::lockFilePath(const QString& programName)
{
    QString name = programName;
    name.replace(u'/', u'_');
    if (name.isEmpty()) name = QStringLiteral("program");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + u'/' + name + QStringLiteral(".lock");
    // The temporary folder is shared by every user: keep the user in the name.
    return QDir::tempPath() + u'/' + name + u'-' + QString::number(::getuid()) + QStringLiteral(".lock");
}

bool LockFileSingleInstance::claim(const QString& programName)
{
    if (m_fd >= 0) return true;
    const QByteArray path = QFile::encodeName(lockFilePath(programName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    int r;
    do { r = ::flock(fd, LOCK_EX | LOCK_NB); } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
