// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>

void QtMessageBox::show(QWidget* owner, MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox::Icon qicon = QMessageBox::Information;
    switch (icon) {
    case MessageIcon::Critical: qicon = QMessageBox::Critical; break;
    case MessageIcon::Exclamation: qicon = QMessageBox::Warning; break;
    case MessageIcon::Information: qicon = QMessageBox::Information; break;
    }
    QMessageBox box(qicon, title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);   // outside text is never markup
    box.exec();
}

void QtMessageBox::beep()
{
    QApplication::beep();
}
