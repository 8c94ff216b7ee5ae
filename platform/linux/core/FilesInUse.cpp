// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/FilesInUse.h"

#include "platform/linux/core/LinuxFileSystem.h"

#include <QFile>

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where a descriptor or a link leads, as the kernel names it; empty when unreadable.
QByteArray linkText(int dirfd, const char* name)
{
    char buffer[4096];
    const ssize_t n = ::readlinkat(dirfd, name, buffer, sizeof buffer);
    return n > 0 && static_cast<size_t>(n) < sizeof buffer ? QByteArray(buffer, n) : QByteArray();
}

bool allDigits(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

} // namespace

bool FilesInUse::keptByName(const QByteArray& name)
{
    // Kerberos credential caches; X authority files (xauth's, startx's, the session's);
    // lock files, the X server's ".X0-lock" among them.
    static const char* const patterns[] = {"krb5cc*", "xauth*", ".xauth*", "serverauth.*", "*-lock", "*.lock"};
    const QString text = QFile::decodeName(name);
    for (const char* p : patterns)
        if (LinuxFileSystem::matches(QLatin1String(p), text)) return true;
    return false;
}

bool FilesInUse::inUse(const QByteArray& name, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return true;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (st.st_mtim.tv_sec > now.tv_sec - recentSeconds) return true;   // the future too
    if (keptByName(name)) return true;
    return openNames().contains(name);
}

// Names in this folder that some process we may look at holds open: the user's own
// processes (the superuser's: every one).
const QSet<QByteArray>& FilesInUse::openNames()
{
    if (m_open) return *m_open;
    m_open.emplace();
    const QByteArray folder = linkText(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(m_folderFd)).constData());
    if (folder.isEmpty()) return *m_open;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    DIR* proc = ::opendir("/proc");
    if (!proc) return *m_open;
    while (const dirent* p = ::readdir(proc)) {
        if (!allDigits(p->d_name)) continue;
        const QByteArray fdFolder = QByteArray("/proc/") + p->d_name + "/fd";
        const int fds = ::open(fdFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fds < 0) continue;   // another user's process, or gone
        if (DIR* list = ::fdopendir(fds)) {
            while (const dirent* f = ::readdir(list)) {
                if (f->d_name[0] == '.') continue;
                const QByteArray target = linkText(fds, f->d_name);
                if (!target.startsWith(prefix)) continue;
                const QByteArray rest = target.mid(prefix.size());
                if (!rest.isEmpty() && !rest.contains('/')) m_open->insert(rest);
            }
            ::closedir(list);
        } else {
            ::close(fds);
        }
    }
    ::closedir(proc);
    return *m_open;
}
