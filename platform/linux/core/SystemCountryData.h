// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ICountryData.h"
#include <utility>

// The country list of Debian's iso-codes and the flags of its iso-flags-png-320x240,
// read from where those packages install them.
class SystemCountryData : public ICountryData {
public:
    explicit SystemCountryData(QString listFile = QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"),
                               QString flagFolder = QStringLiteral("/usr/share/iso-flags-png-320x240"))
        : m_listFile(std::move(listFile)), m_flagFolder(std::move(flagFolder)) {}

    std::optional<QByteArray> countryList() override;                      // at most 1 MiB
    std::optional<QByteArray> flagPicture(const QString& code) override;   // at most 256 KiB

private:
    QString m_listFile;
    QString m_flagFolder;
};
