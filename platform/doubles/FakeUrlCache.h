#pragma once
#include "platform/IUrlCache.h"
#include <QSet>
#include <QStringList>

// An internet cache for tests: holds the addresses it was given, records every removal.
class FakeUrlCache : public IUrlCache {
public:
    QSet<QString> cached;
    QStringList deletions;

    bool deleteEntry(const QString& address) override
    {
        deletions.append(address);
        return cached.remove(address);
    }
};
