// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>

// The software GL driver keeps its shader cache index as a file mapped into memory; on a
// full disk, touching that mapping kills the process with SIGBUS. Before any GL exists,
// this switches that cache off when its disk is nearly full (unless the user chose).
namespace ShaderCacheGuard {

// Below this much free space the cache is not used.
constexpr std::int64_t minimumFreeBytes = 64LL * 1024 * 1024;

// The folder the driver would keep its cache in, from the environment.
QString cacheFolder();
// Free bytes where that folder is or would be made; -1 when unknown.
std::int64_t freeBytes(const QString& folder);
// Sets MESA_SHADER_CACHE_DISABLE when needed; true when it did.
bool apply();

}
