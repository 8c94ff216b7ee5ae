// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/history/TitleEntry.h"

// Where the recorder's entries go (the writer, or a test's list).
class ITitleHistorySink {
public:
    virtual ~ITitleHistorySink() = default;
    virtual void begin(const TitleEntry& entry) = 0;
    virtual void finish(qint64 heardSeconds) = 0;   // of the entry begun last
};
