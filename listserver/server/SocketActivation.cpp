// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/SocketActivation.h"

#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketActivation {

std::optional<int> listeningSocket()
{
    constexpr int kFirst = 3;
    bool pidOk = false;
    bool countOk = false;
    const qint64 pid = qEnvironmentVariable("LISTEN_PID").toLongLong(&pidOk);
    const int count = qEnvironmentVariable("LISTEN_FDS").toInt(&countOk);
    qunsetenv("LISTEN_PID");
    qunsetenv("LISTEN_FDS");
    qunsetenv("LISTEN_FDNAMES");
    if (!pidOk || !countOk || pid != static_cast<qint64>(getpid()) || count < 1) return std::nullopt;
    int listening = 0;
    socklen_t size = sizeof listening;
    int type = 0;
    socklen_t typeSize = sizeof type;
    if (getsockopt(kFirst, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening
        || getsockopt(kFirst, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM)
        return std::nullopt;
    fcntl(kFirst, F_SETFD, FD_CLOEXEC);
    return kFirst;
}

} // namespace SocketActivation
