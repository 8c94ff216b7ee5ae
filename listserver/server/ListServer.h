// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/ChannelForms.h"
#include "listserver/server/PageCache.h"
#include "listserver/server/SiteRoutes.h"

#include <QHttpServer>
#include <QObject>

class Catalogue;

// Serves the site's routes over HTTP on the loopback address.
class ListServer : public QObject {
    Q_OBJECT
public:
    explicit ListServer(Catalogue& catalogue, QObject* parent = nullptr);
    // The port listened on (the one asked for, or a free one for 0); 0 when it failed.
    quint16 listen(quint16 port);
    // Reported stations are queued there for a check at once.
    void setHealthChecker(HealthChecker* checker) { m_forms.setChecker(checker); }
    SiteRoutes& routes() { return m_routes; }
    // Serves on a socket that is listening already (handed over by systemd); its port, 0 when unusable.
    quint16 adopt(int descriptor);

private:
    SiteRoutes m_routes;
    ChannelForms m_forms;
    PageCache m_pages;
    QHttpServer m_http;
};
