// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ITrayIcon.h"

#include <QStringList>

// A notification area that may or may not be there; records adds and removes and lets a
// test send the icon's mouse messages.
class FakeTrayIcon : public ITrayIcon {
public:
    bool present = true;
    bool shown = false;
    QString tip;
    QIcon icon;
    QStringList calls;   // "add <tip>", "remove", "tip <tip>"
    Handler handler;

    bool available() const override { return present; }
    bool add(const QIcon& i, const QString& t) override
    {
        calls.append(QStringLiteral("add ") + t);
        if (!present) return false;
        shown = true;
        icon = i;
        tip = t;
        return true;
    }
    bool remove() override
    {
        calls.append(QStringLiteral("remove"));
        const bool was = shown;
        shown = false;
        return was;
    }
    bool setTip(const QString& t) override
    {
        calls.append(QStringLiteral("tip ") + t);
        if (!shown) return false;
        tip = t;
        return true;
    }
    void setHandler(Handler h) override { handler = std::move(h); }

    void send(int message, QPoint at = QPoint(10, 10))
    {
        if (handler) handler(message, at);
    }
};
