// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/directory/BoundedGet.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

BoundedGet::BoundedGet(const Limits& limits, QObject* parent) : QObject(parent), m_limits(limits)
{
    m_stall.setSingleShot(true);
    m_total.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, [this]() { done(false, QStringLiteral("no answer for %1 ms").arg(m_limits.stallMs)); });
    connect(&m_total, &QTimer::timeout, this, [this]() { done(false, QStringLiteral("answer not complete after %1 ms").arg(m_limits.totalMs)); });
}

BoundedGet* BoundedGet::start(QNetworkAccessManager& net, const QUrl& url, const QByteArray& userAgent,
                              const Limits& limits, QObject* parent)
{
    auto* get = new BoundedGet(limits, parent);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    get->m_reply = net.get(request);
    get->m_reply->setParent(get);
    connect(get->m_reply, &QNetworkReply::readyRead, get, &BoundedGet::take);
    connect(get->m_reply, &QNetworkReply::metaDataChanged, get, [get]() {
        const qint64 announced = get->m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > get->m_limits.maxBytes)
            get->done(false, QStringLiteral("answer of %1 bytes, more than %2").arg(announced).arg(get->m_limits.maxBytes));
    });
    connect(get->m_reply, &QNetworkReply::finished, get, [get]() {
        get->take();
        if (get->m_done) return;
        if (get->m_reply->error() != QNetworkReply::NoError) return get->done(false, get->m_reply->errorString());
        const int status = get->m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) return get->done(false, QStringLiteral("HTTP status %1").arg(status));
        get->done(true, QString());
    });
    get->m_stall.start(limits.stallMs);
    get->m_total.start(limits.totalMs);
    return get;
}

void BoundedGet::take()
{
    if (m_done) return;
    m_stall.start(m_limits.stallMs);
    // Read no more than one byte past the bound: the rest is never held.
    const qint64 room = m_limits.maxBytes + 1 - m_body.size();
    m_body += m_reply->read(qMax<qint64>(room, 0));
    if (m_body.size() > m_limits.maxBytes)
        done(false, QStringLiteral("answer larger than %1 bytes").arg(m_limits.maxBytes));
}

void BoundedGet::abort()
{
    done(false, QStringLiteral("cancelled"));
}

void BoundedGet::done(bool ok, const QString& error)
{
    if (m_done) return;
    m_done = true;
    m_stall.stop();
    m_total.stop();
    if (!ok && m_reply && m_reply->isRunning()) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    QByteArray body = ok ? m_body : QByteArray();
    m_body.clear();
    emit finished(ok, body, error);
    deleteLater();
}
