// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/ShaderCacheGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace ShaderCacheGuard {

QString cacheFolder()
{
    const QString own = qEnvironmentVariable("MESA_SHADER_CACHE_DIR");
    if (!own.isEmpty()) return own;
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/mesa_shader_cache");
}

std::int64_t freeBytes(const QString& folder)
{
    // The folder may not be made yet: the nearest one that exists holds it.
    QString at = QDir::cleanPath(folder);
    while (!at.isEmpty() && !QFileInfo(at).isDir()) {
        const QString up = QFileInfo(at).path();
        if (up == at) break;
        at = up;
    }
    const QStorageInfo storage(at);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool apply()
{
    if (qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE") || qEnvironmentVariableIsSet("MESA_GLSL_CACHE_DISABLE"))
        return false;
    const std::int64_t free = freeBytes(cacheFolder());
    if (free < 0 || free >= minimumFreeBytes) return false;
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    return true;
}

}
