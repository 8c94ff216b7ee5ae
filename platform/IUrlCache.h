#pragma once
#include <QString>

// The internet cache that downloads go through.
class IUrlCache {
public:
    virtual ~IUrlCache() = default;
    // Removes the entry of that address; false when it was not cached.
    virtual bool deleteEntry(const QString& address) = 0;
};
