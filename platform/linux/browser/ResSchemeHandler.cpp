#include "ResSchemeHandler.h"
#include "ResAddress.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QWebEngineUrlRequestJob>
#include <atomic>

namespace {
std::atomic<int> nextRoot{0};
}

ResSchemeHandler::~ResSchemeHandler()
{
    for (auto it = m_roots.cbegin(); it != m_roots.cend(); ++it)
        QResource::unregisterResource(it.key(), it.value());
}

QString ResSchemeHandler::mapRootFor(const QString& libraryFile)
{
    const QFileInfo info(libraryFile);
    if (!info.isAbsolute() || !info.isFile() || info.fileName() != QLatin1String(ResAddress::libraryName))
        return {};
    // A link named like the library but pointing at another file is not the library.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || QFileInfo(canonical).fileName() != QLatin1String(ResAddress::libraryName))
        return {};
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
