// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWebEngineUrlSchemeHandler>

// Installed for the link schemes "stream:" and "command:" so that Chromium hands their
// navigations to acceptNavigationRequest; the program acts on them there, so a request
// that gets this far is failed.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
