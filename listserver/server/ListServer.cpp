// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/ListServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QUrl>

ListServer::ListServer(Catalogue& catalogue, QObject* parent)
    : QObject(parent), m_routes(catalogue), m_pages(catalogue, m_routes)
{
    // One handler for every path: the routes decide, including what is not there.
    m_http.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        SiteRoutes::Reply reply;
        if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Head) {
            reply.status = 405;
            reply.type = "text/plain";
            reply.body = "method not allowed\n";
        } else {
            reply = m_pages.answer(request.url().path(QUrl::FullyDecoded), request.query());
        }
        QHttpServerResponse response(reply.type, reply.body, static_cast<QHttpServerResponse::StatusCode>(reply.status));
        for (const auto& [name, value] : reply.headers) response.addHeader(name, value);
        response.write(std::move(responder));
    });
}

quint16 ListServer::listen(quint16 port)
{
    return m_http.listen(QHostAddress::LocalHost, port);
}
