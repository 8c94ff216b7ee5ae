// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ICountryData.h"
#include <QHash>
#include <QStringList>

// A country list and flag pictures set by the test; without them, nothing is installed.
class FakeCountryData : public ICountryData {
public:
    std::optional<QByteArray> list;
    QHash<QString, QByteArray> flags;   // code -> picture
    int listReads = 0;
    QStringList flagsAsked;

    std::optional<QByteArray> countryList() override
    {
        ++listReads;
        return list;
    }
    std::optional<QByteArray> flagPicture(const QString& code) override
    {
        flagsAsked << code;
        const auto it = flags.constFind(code);
        if (it == flags.constEnd()) return std::nullopt;
        return *it;
    }
};
