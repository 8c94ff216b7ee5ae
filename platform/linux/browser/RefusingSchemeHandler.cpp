// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/RefusingSchemeHandler.h"
#include <QWebEngineUrlRequestJob>

void RefusingSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}
