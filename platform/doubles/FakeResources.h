// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IResources.h"
#include <QMap>
#include <utility>

// Resources and icons set by the test; anything else is missing.
class FakeResources : public IResources {
public:
    QMap<std::pair<QString, int>, QByteArray> data;   // (type, number) -> bytes
    QMap<QString, QIcon> icons;
    QStringList iconsAsked;

    std::optional<QByteArray> load(const QString& type, int number) override
    {
        auto it = data.find({type, number});
        if (it == data.end()) return std::nullopt;
        return *it;
    }
    QIcon icon(const QString& name) override
    {
        iconsAsked << name;
        return icons.value(name);
    }
};
