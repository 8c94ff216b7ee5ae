// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IUrlCache.h"
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>

// An internet cache for tests: holds the addresses it was given, records every removal,
// and answers downloads from the files it serves (at once; any other address fails).
class FakeUrlCache : public IUrlCache {
public:
    QSet<QString> cached;
    QStringList deletions;
    QMap<QString, QByteArray> served;
    QStringList downloads;

    bool deleteEntry(const QString& address) override
    {
        deletions.append(address);
        return cached.remove(address);
    }

    void downloadToFile(const QString& address, const QString& path, qint64 maxBytes,
                        std::function<void(bool)> done) override
    {
        downloads.append(address);
        bool ok = false;
        if (served.contains(address) && served.value(address).size() <= maxBytes) {
            QFile file(path);
            ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(served.value(address)) >= 0;
        }
        if (done) done(ok);
    }
};
