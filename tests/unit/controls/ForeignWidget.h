// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
class QString;
class QWidget;

// A widget of a library built without type information, as the web engine is: the
// sanitizer cannot check calls on it, so the program's own code must not make any.
// It is named here, as no call on it is made outside this file.
QWidget* makeForeignWidget(QWidget* parent, const QString& accessibleName);
