// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QSet>

#include <optional>
#include <sys/stat.h>

// What in one folder a running program may be using. An open file can be deleted here,
// so "in use" has to be found out: anything but a plain file or a link (a socket, a
// pipe, a device); a file changed in the last few minutes; a credential cache or an
// authority file by its well-known name; a file that a process holds open. Open files
// are looked up once, on the first question that needs them.
class FilesInUse {
public:
    static constexpr int recentSeconds = 5 * 60;

    explicit FilesInUse(int folderFd) : m_folderFd(folderFd) {}

    // The entry of the folder with this name, described without following a link.
    bool inUse(const QByteArray& name, const struct stat& st);

private:
    static bool keptByName(const QByteArray& name);
    const QSet<QByteArray>& openNames();

    int m_folderFd;
    std::optional<QSet<QByteArray>> m_open;
};
