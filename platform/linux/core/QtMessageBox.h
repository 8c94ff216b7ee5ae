// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IMessageBox.h"

// Modal QMessageBox with a single OK button; the default beep of the application.
class QtMessageBox : public IMessageBox {
public:
    void show(QWidget* owner, MessageIcon icon, const QString& title, const QString& text) override;
    void beep() override;
};
