// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/WrapLabel.h"

#include <QFontMetrics>

WrapLabel::WrapLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);   // outside text is never markup
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void WrapLabel::setText(const QString& text)
{
    QLabel::setText(text);
    fitToText();
}

void WrapLabel::fitToText()
{
    const QMargins m = contentsMargins();
    const int line = fontMetrics().height() + m.top() + m.bottom();
    const int wanted = text().isEmpty() ? line : heightForWidth(width());
    resize(width(), qMax(line, wanted));
}
