// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LinuxFileSystem.h"

#include "platform/linux/core/FilesInUse.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) ::close(m_fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

QByteArray encoded(const QString& s) { return QFile::encodeName(s); }

// A path without its trailing separators: a trailing "/" would make the kernel follow a
// link in the last part.
QString trimmed(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

// Parent folder and last part of a path; empty parts when it has none.
std::pair<QString, QString> split(const QString& path)
{
    const QString p = trimmed(path);
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0) return {QStringLiteral("."), p};
    return {slash == 0 ? QStringLiteral("/") : p.left(slash), p.mid(slash + 1)};
}

bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/');
}

// A folder, opened without following a link in its last part.
int openFolder(const QString& path)
{
    if (path.isEmpty()) return -1;
    return ::open(encoded(trimmed(path)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openFolderAt(int dirfd, const QByteArray& name)
{
    return ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

struct Entry {
    QByteArray raw;
    QString name;
    struct stat st;
};

// The folder's entries, described without following links, in the system's name order.
QList<Entry> entriesOf(int dirfd)
{
    QList<Entry> out;
    const int copy = ::dup(dirfd);
    if (copy < 0) return out;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return out;
    }
    ::rewinddir(dir);
    while (const dirent* d = ::readdir(dir)) {
        Entry e;
        e.raw = QByteArray(d->d_name);
        if (e.raw == "." || e.raw == "..") continue;
        if (::fstatat(dirfd, d->d_name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        e.name = QFile::decodeName(e.raw);
        out.append(e);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.raw < b.raw;
    });
    return out;
}

bool ours(const struct stat& st) { return st.st_uid == ::geteuid(); }

// In a shared folder (sticky bit) the user deletes only what is the user's own, even
// where the user's rights would allow more.
bool mayDelete(const struct stat& folder, const struct stat& entry)
{
    return !(folder.st_mode & S_ISVTX) || ours(entry);
}

// Changes the mode of the entry itself, never of what a link points to.
bool chmodEntry(int dirfd, const QByteArray& name, bool readOnly)
{
    const Fd fd(::openat(dirfd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || S_ISLNK(st.st_mode) || !ours(st)) return false;
    mode_t mode = st.st_mode & 07777;
    if (readOnly) mode &= ~mode_t(0222);
    else mode |= S_ISDIR(st.st_mode) ? S_IRWXU : S_IWUSR;
    if (mode == (st.st_mode & 07777)) return true;
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd.get());
    return ::chmod(proc.constData(), mode) == 0;
}

// Empties an open folder, depth first; stops at the first entry that cannot go.
bool removeContents(int dirfd, const struct stat& folder, bool force)
{
    for (const Entry& e : entriesOf(dirfd)) {
        if (!mayDelete(folder, e.st)) return false;
        if (S_ISDIR(e.st.st_mode)) {
            if (e.st.st_dev != folder.st_dev) return false;   // a mount: another file system
            if (force && ours(e.st)) chmodEntry(dirfd, e.raw, false);
            const Fd sub(openFolderAt(dirfd, e.raw));
            struct stat st;
            if (!sub.ok() || ::fstat(sub.get(), &st) != 0 || st.st_ino != e.st.st_ino) return false;
            if (!removeContents(sub.get(), st, force)) return false;
            if (::unlinkat(dirfd, e.raw.constData(), AT_REMOVEDIR) != 0) return false;
        } else {
            if (!force && !S_ISLNK(e.st.st_mode) && !(e.st.st_mode & S_IWUSR)) return false;
            if (::unlinkat(dirfd, e.raw.constData(), 0) != 0) return false;
        }
    }
    return true;
}

QStringList namesOf(const QString& folder, bool wantFolders)
{
    QStringList names;
    const Fd fd(openFolder(folder));
    if (!fd.ok()) return names;
    for (const Entry& e : entriesOf(fd.get()))
        if (S_ISDIR(e.st.st_mode) == wantFolders) names.append(e.name);
    return names;
}

} // namespace

bool LinuxFileSystem::matches(const QString& pattern, const QString& name)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    QString rx;
    for (const QChar c : pattern) {
        if (c == u'*') rx += QLatin1String(".*");
        else if (c == u'?') rx += u'.';
        else rx += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(name).hasMatch();
}

namespace {

// Deletes the matching files of the folder; with spareInUse, files in use are passed over.
bool deleteMatching(const QString& pattern, bool force, bool spareInUse)
{
    const auto [folder, namePattern] = split(pattern);
    if (namePattern.isEmpty() || namePattern.contains(u'/')) return false;
    const Fd fd(openFolder(folder));
    struct stat dir;
    if (!fd.ok() || ::fstat(fd.get(), &dir) != 0) return false;
    std::optional<FilesInUse> inUse;
    if (spareInUse) inUse.emplace(fd.get());
    bool matched = false;
    for (const Entry& e : entriesOf(fd.get())) {
        if (S_ISDIR(e.st.st_mode) || !LinuxFileSystem::matches(namePattern, e.name)) continue;
        if (inUse && inUse->inUse(e.raw, e.st)) continue;
        matched = true;
        if (!mayDelete(dir, e.st)) return false;
        if (!force && !S_ISLNK(e.st.st_mode) && !(e.st.st_mode & S_IWUSR)) return false;
        if (::unlinkat(fd.get(), e.raw.constData(), 0) != 0) return false;
    }
    return matched;
}

} // namespace

bool LinuxFileSystem::deleteFile(const QString& pattern, bool force) { return deleteMatching(pattern, force, false); }

bool LinuxFileSystem::deleteFilesNotInUse(const QString& pattern, bool force) { return deleteMatching(pattern, force, true); }

QStringList LinuxFileSystem::filesNotInUse(const QString& folder)
{
    QStringList names;
    const Fd fd(openFolder(folder));
    if (!fd.ok()) return names;
    FilesInUse inUse(fd.get());
    for (const Entry& e : entriesOf(fd.get()))
        if (!S_ISDIR(e.st.st_mode) && !inUse.inUse(e.raw, e.st)) names.append(e.name);
    return names;
}

QStringList LinuxFileSystem::subFolders(const QString& folder) { return namesOf(folder, true); }

QStringList LinuxFileSystem::files(const QString& folder) { return namesOf(folder, false); }

bool LinuxFileSystem::setAttributes(const QString& path, int attributes)
{
    const auto [folder, name] = split(path);
    if (!plainName(name)) return false;
    const Fd fd(openFolder(folder));
    if (!fd.ok()) return false;
    return chmodEntry(fd.get(), encoded(name), (attributes & 1) != 0);
}

bool LinuxFileSystem::deleteFolder(const QString& path, bool force)
{
    const auto [parent, name] = split(path);
    if (!plainName(name)) return false;
    const Fd parentFd(openFolder(parent));
    struct stat parentSt, st;
    if (!parentFd.ok() || ::fstat(parentFd.get(), &parentSt) != 0) return false;
    const QByteArray raw = encoded(name);
    if (::fstatat(parentFd.get(), raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!mayDelete(parentSt, st) || st.st_dev != parentSt.st_dev) return false;
    if (force && ours(st)) chmodEntry(parentFd.get(), raw, false);
    {
        const Fd fd(openFolderAt(parentFd.get(), raw));
        struct stat opened;
        if (!fd.ok() || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino) return false;
        if (!removeContents(fd.get(), opened, force)) return false;
    }
    return ::unlinkat(parentFd.get(), raw.constData(), AT_REMOVEDIR) == 0;
}
