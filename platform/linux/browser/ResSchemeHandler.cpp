// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/ResSchemeHandler.h"
#include "platform/linux/browser/ResAddress.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QWebEngineUrlRequestJob>
#include <atomic>

namespace {
std::atomic<int> nextRoot{0};
}

ResSchemeHandler::ResSchemeHandler(const QString& libraryFile, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_libraryFile(libraryFile)
{
}

ResSchemeHandler::~ResSchemeHandler()
{
    for (auto it = m_roots.cbegin(); it != m_roots.cend(); ++it)
        QResource::unregisterResource(it.key(), it.value());
}

QString ResSchemeHandler::mapRootFor(const QString& libraryFile)
{
    const QFileInfo info(libraryFile);
    if (!info.isAbsolute() || !info.isFile()) return {};
    // The same file, however it is named; a link to another file is another file.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || canonical != QFileInfo(m_libraryFile).canonicalFilePath()) return {};
    const auto found = m_roots.constFind(canonical);
    if (found != m_roots.cend()) return found.value();

    const QString root = QStringLiteral("/velmoria-res-%1").arg(nextRoot++);
    if (!QResource::registerResource(canonical, root)) return {};
    m_roots.insert(canonical, root);
    return root;
}

void ResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const auto address = ResAddress::parse(job->requestUrl());
    if (!address) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString root = mapRootFor(address->libraryFile);
    if (root.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(QLatin1Char(':') + root + QLatin1Char('/') + address->page);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer;
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(ResAddress::mimeType(address->page), buffer);
}
