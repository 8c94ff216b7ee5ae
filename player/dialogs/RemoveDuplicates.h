// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>

class QComboBox;

// The entries without repeats, the first of each kept in its place; letter case is
// ignored. An empty entry is dropped as well: in the history file it would end the
// reading.
QStringList WithoutDuplicates(const QStringList& entries);

// The same on the combo box's list; its text comes back afterwards, wholly selected.
// An empty list is left alone, text and selection included.
void RemoveDuplicates(QComboBox& combo);
