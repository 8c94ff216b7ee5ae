// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>

class IMediaPlayer;
class ISystemPaths;
class QTimer;

// What the playlist routine reaches of the main window.
struct PlaylistTarget {
    std::function<void()> wmp_Stop;
    IMediaPlayer& wmpKLX;
    QTimer& timInfo;
    std::function<void(const QString&)> opened;   // told the address once the player has it
};

// The playlist around an address: the connecting picture, the address, the stopped
// picture. The address is escaped for XML so that any text keeps the playlist readable.
QString CustomPlaylistText(const QString& address);

// Writes "custom.asx", stops what plays, hands the file to the player, starts the
// status cycle and deletes the file again.
void WriteCustomPlaylist(ISystemPaths& paths, const PlaylistTarget& target, const QString& address);
