// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLabel>

// A label of fixed width whose height follows its text, wrapped at words: it grows to as
// many lines as the text needs and is one line high when empty.
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(QWidget* parent = nullptr);
    // Hides QLabel::setText so that every caption change refits the height.
    void setText(const QString& text);
    void fitToText();
};
