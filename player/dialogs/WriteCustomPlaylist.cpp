// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/WriteCustomPlaylist.h"

#include "platform/IMediaPlayer.h"
#include "player/browser/modIE.h"
#include "player/helpers/modPATH.h"

#include <QFile>
#include <QStringList>
#include <QTimer>

QString CustomPlaylistText(const QString& address)
{
    const QString home = modIE::ListServerAddress() + QStringLiteral("/");
    const QString streams = home + QStringLiteral("streams/");
    const QString entry = QStringLiteral("<entry clientskip=\"no\" skipifref=\"no\">");
    const QString buffering = QStringLiteral(" <param name=\"ShowWhileBuffering\" value=\"true\"/>");
    const QStringList lines = {
        QStringLiteral("<asx version = \"3.0\">"),
        QString(),
        QStringLiteral("<title>Welcome to Quorvane Inc. (Velmoria) Stream Redirector Server</title>"),
        QString(),
        entry,
        QStringLiteral(" <title>Visit ") + home + QStringLiteral(" for more informations...</title>"),
        QStringLiteral(" <ref href=\"") + streams + QStringLiteral("connect.gif\"/>"),
        QStringLiteral(" <duration value=\"00:00:03.00\"/>"),
        buffering,
        QStringLiteral("</entry>"),
        QString(),
        entry,
        QStringLiteral(" <ref href=\"") + address.toHtmlEscaped() + QStringLiteral("\"/>"),
        QStringLiteral("</entry>"),
        QString(),
        entry,
        QStringLiteral(" <title>The stream has stopped or its not available at the moment</title>"),
        QStringLiteral(" <ref href=\"") + streams + QStringLiteral("test.jpg\"/>"),
        QStringLiteral(" <duration value=\"10:00:03.00\"/>"),
        buffering,
        QStringLiteral("</entry>"),
        QString(),
        QStringLiteral("</asx>"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

void WriteCustomPlaylist(ISystemPaths& paths, const PlaylistTarget& target, const QString& address)
{
    const QString path = modPATH::UserFilePath(paths, QStringLiteral("custom.asx"));
    if (modPATH::FileExists(path) == vbTrue)
        QFile::remove(path);
    if (target.wmp_Stop)
        target.wmp_Stop();
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(CustomPlaylistText(address).toUtf8());
        file.close();
    }
    // The player reads the playlist while its address is set: the file can go at once.
    target.wmpKLX.setURL(path);
    target.timInfo.start();
    if (modPATH::FileExists(path) == vbTrue)
        QFile::remove(path);
    if (target.opened)
        target.opened(address);
}
