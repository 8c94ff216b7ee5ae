// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>

// The internet cache that downloads go through, and the download itself.
class IUrlCache {
public:
    virtual ~IUrlCache() = default;
    // Removes the entry of that address; false when it was not cached.
    virtual bool deleteEntry(const QString& address) = 0;
    // Fetches the address (through the cache) into the file at path and then calls done
    // once, later, on this thread: true when the whole file arrived and was written. The
    // download never takes longer than the layer's own bound, nor grows beyond maxBytes;
    // it then fails and writes nothing.
    virtual void downloadToFile(const QString& address, const QString& path, qint64 maxBytes,
                                std::function<void(bool)> done) = 0;
};
