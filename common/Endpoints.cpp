// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Endpoints.h"
#include <QByteArray>
#include <QtGlobal>

namespace {
QString fromEnv(const char* name, const char* fallback)
{
    const QByteArray v = qgetenv(name).trimmed();
    return v.isEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(v);
}
}

namespace Endpoints {
QString listServer() { return fromEnv("VELMORIA_LIST_SERVER", VELMORIA_DEFAULT_LIST_SERVER); }
QString listServerAlt() { return fromEnv("VELMORIA_LIST_SERVER_ALT", VELMORIA_DEFAULT_LIST_SERVER_ALT); }
QString site() { return fromEnv("VELMORIA_SITE", VELMORIA_DEFAULT_SITE); }
QString siteAlt() { return fromEnv("VELMORIA_SITE_ALT", VELMORIA_DEFAULT_SITE_ALT); }
QString fallbackServer() { return fromEnv("VELMORIA_FALLBACK_SERVER", VELMORIA_DEFAULT_FALLBACK_SERVER); }
}
