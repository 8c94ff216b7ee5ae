// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class QWidget;

// Modal message boxes with the platform's icons and a single OK button.
enum class MessageIcon { Critical, Exclamation, Information };

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual void show(QWidget* owner, MessageIcon icon, const QString& title, const QString& text) = 0;
    virtual void beep() = 0;
};
