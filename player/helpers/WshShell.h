// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IRegistry.h"
#include <QString>
#include <QVariant>
#include <optional>

// The script host's registry access on top of the registry: full names such as
// "HKEY_CURRENT_USER\Software\...\ProxyServer" or "HKCU\...". A name ending in "\"
// addresses a key (its default value); any other name the value after the last "\".
class WshShell {
public:
    explicit WshShell(IRegistry& registry);

    std::optional<RegValue> RegRead(const QString& name);
    // Types "REG_SZ", "REG_EXPAND_SZ" (kept as text), "REG_DWORD", "REG_BINARY"
    // (a byte array, or an integer as its four bytes, low byte first).
    bool RegWrite(const QString& name, const QVariant& value, const QString& type = QStringLiteral("REG_SZ"));
    bool RegDelete(const QString& name);

private:
    struct Address {
        RegRoot root;
        QString key;
        QString value;     // empty: the default value
        bool isKey;        // the name ended in "\"
    };
    static std::optional<Address> parse(const QString& name);

    IRegistry& m_registry;
};
