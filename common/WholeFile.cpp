// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WholeFile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's file creation mask, read without changing it (other threads may be
// creating files at the same time).
mode_t creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask & 0777);
        }
    }
    return 022;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& data)
{
    if (path.isEmpty() || path.endsWith(u'/') || path.contains(QChar(0))) return false;
    const QByteArray target = QFile::encodeName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(qMax<qsizetype>(slash, 1));
    const QByteArray name = target.mid(slash + 1);
    QByteArray temp = folder + (folder.endsWith('/') ? "" : "/") + "." + name + "-XXXXXX";
    // Made exclusively, readable by the user alone while it is written.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The file it replaces keeps its permissions; a new one gets the usual ones.
    struct stat old;
    const mode_t mode = (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ? (old.st_mode & 07777) : (0666 & ~creationMask());
    bool ok = writeAll(fd, data) && ::fchmod(fd, mode) == 0 && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temp.constData());
    return ok;
}
