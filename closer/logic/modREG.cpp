// SPDX-License-Identifier: GPL-3.0-or-later
#include "closer/logic/modREG.h"

namespace dorvik {

modREG::modREG(IRegistry& registry) : m_registry(registry) {}

bool modREG::WriteStringValue(RegRoot root, const QString& key, const QString& name, const QString& text)
{
    return m_registry.writeValue(root, key, name, RegValue::sz(text));
}

} // namespace dorvik
