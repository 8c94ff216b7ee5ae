// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/INotifications.h"

#include <QList>

// Keeps what was shown.
class FakeNotifications : public INotifications {
public:
    struct Shown {
        QString summary;
        QString body;
        QImage picture;
    };
    void show(const QString& summary, const QString& body, const QImage& picture) override
    {
        shown.append(Shown{summary, body, picture});
    }
    QList<Shown> shown;
};
