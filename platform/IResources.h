// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QIcon>
#include <QString>
#include <optional>

// The executable's own resources: custom typed data and icon groups.
class IResources {
public:
    virtual ~IResources() = default;
    virtual std::optional<QByteArray> load(const QString& type, int number) = 0;
    virtual QIcon icon(const QString& name) = 0;   // null icon when missing
};
