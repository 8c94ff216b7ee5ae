// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

// Serves "res:" addresses from the program's own resource library (a Qt binary resource
// file), registered once under a map root of its own. Only files inside it are served;
// another library, even one of the same name, fails the request like anything else.
class ResSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    ResSchemeHandler(const QString& libraryFile, QObject* parent);
    ~ResSchemeHandler() override;
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    // The map root of the library file, registering it at first use; empty on failure.
    QString mapRootFor(const QString& libraryFile);

    QString m_libraryFile;
    QHash<QString, QString> m_roots;   // canonical library path -> map root
};
