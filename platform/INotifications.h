// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QString>

// The desktop's notification bubbles. The player keeps one: each new one takes the
// place of the one before. Without a notification service nothing shows, silently.
class INotifications {
public:
    virtual ~INotifications() = default;
    // body: the desktop's notification markup (escape outside text); picture may be null.
    virtual void show(const QString& summary, const QString& body, const QImage& picture) = 0;
};
