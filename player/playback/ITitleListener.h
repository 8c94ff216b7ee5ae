// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Who follows the titles the stations announce (the title history).
class ITitleListener {
public:
    virtual ~ITitleListener() = default;
    virtual void titleChanged(const QString& title) = 0;   // in band, as the player reports it
    virtual void playStateChanged(int state) = 0;
};
