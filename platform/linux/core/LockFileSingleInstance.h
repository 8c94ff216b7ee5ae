// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ISingleInstance.h"

// One process per program and user: an flock on "<program>.lock" in $XDG_RUNTIME_DIR,
// else in the user's state folder ($XDG_STATE_HOME/velmoria), held while this object
// lives. Only a lock held by another process refuses the claim.
class LockFileSingleInstance : public ISingleInstance {
public:
    LockFileSingleInstance() = default;
    ~LockFileSingleInstance() override;
    LockFileSingleInstance(const LockFileSingleInstance&) = delete;
    LockFileSingleInstance& operator=(const LockFileSingleInstance&) = delete;

    bool claim(const QString& programName) override;
    static QString lockFilePath(const QString& programName);

private:
    int m_fd = -1;
};
