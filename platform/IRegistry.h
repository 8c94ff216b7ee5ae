// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/RegValue.h"
#include <QString>
#include <QStringList>
#include <optional>

enum class RegRoot { CurrentUser, LocalMachine, ClassesRoot };

// The registry: keys are paths below a root with "\" between their parts, matched
// without regard to case; an empty value name is the key's default value.
// Every call reports failure by its result and never throws.
class IRegistry {
public:
    virtual ~IRegistry() = default;
    virtual std::optional<RegValue> readValue(RegRoot root, const QString& key, const QString& name) = 0;
    virtual bool keyExists(RegRoot root, const QString& key) = 0;
    virtual bool createKey(RegRoot root, const QString& key) = 0;             // with its parents
    virtual bool writeValue(RegRoot root, const QString& key, const QString& name, const RegValue& value) = 0; // creates the key
    virtual bool deleteValue(RegRoot root, const QString& key, const QString& name) = 0;
    virtual bool deleteKey(RegRoot root, const QString& key) = 0;             // the key and all below it
    virtual QStringList subKeys(RegRoot root, const QString& key) = 0;
    virtual QStringList valueNames(RegRoot root, const QString& key) = 0;
};
