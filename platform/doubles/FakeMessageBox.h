// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IMessageBox.h"
#include <QList>

// Records the boxes shown and the beeps, without any window.
class FakeMessageBox : public IMessageBox {
public:
    struct Shown {
        QWidget* owner;
        MessageIcon icon;
        QString title;
        QString text;
    };
    QList<Shown> shown;
    int beeps = 0;

    void show(QWidget* owner, MessageIcon icon, const QString& title, const QString& text) override
    {
        shown.append({owner, icon, title, text});
    }
    void beep() override { ++beeps; }
};
