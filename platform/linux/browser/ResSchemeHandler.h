#pragma once
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

// Serves "res:" addresses from resource libraries: a Qt binary resource file named
// velmoria.rcc in an existing folder. Each library is registered once, under a map root
// of its own, and only files inside it are served; anything else fails the request.
class ResSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    ~ResSchemeHandler() override;
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    // The map root of the library file, registering it at first use; empty on failure.
    QString mapRootFor(const QString& libraryFile);

    QHash<QString, QString> m_roots;   // canonical library path -> map root
};
