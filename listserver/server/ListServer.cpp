// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/ListServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QUrl>

ListServer::ListServer(Catalogue& catalogue, QObject* parent)
    : QObject(parent), m_routes(catalogue), m_forms(catalogue), m_pages(catalogue, m_routes)
{
    // One handler for every path: the routes decide, including what is not there.
    m_http.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        SiteRoutes::Reply reply;
        const bool post = request.method() == QHttpServerRequest::Method::Post;
        // The discussion page's forms are the only thing sent with POST.
        if (request.url().path(QUrl::FullyDecoded) == ChannelForms::kPath && (post || request.method() == QHttpServerRequest::Method::Get
                                                                           || request.method() == QHttpServerRequest::Method::Head)) {
            if (request.body().size() > ChannelForms::kMaxBody) {
                reply.status = 413;
                reply.type = "text/plain";
                reply.body = "form too large\n";
            } else {
                reply = m_forms.answer(post, post ? QUrlQuery(QString::fromUtf8(request.body())) : request.query());
            }
        } else if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Head) {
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

quint16 ListServer::adopt(int descriptor)
{
    auto* socket = new QTcpServer(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return 0;
    }
    m_http.bind(socket);
    return socket->serverPort();
}
