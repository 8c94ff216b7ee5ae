// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IRegistry.h"

#include <QString>

namespace dorvik {

// Registry writes of the window closer.
class modREG {
public:
    explicit modREG(IRegistry& registry);

    // Creates or opens the key and stores the text as a string value under the name
    // (the key's default value when the name is empty). False when the store refused.
    bool WriteStringValue(RegRoot root, const QString& key, const QString& name, const QString& text);

private:
    IRegistry& m_registry;
};

} // namespace dorvik
