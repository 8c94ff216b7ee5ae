// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>

class QComboBox;

// The entries of a combo box's list as one piece. A box whose model is a string list
// (as the address box's is) is read and refilled at once, not entry by entry, so a
// history of any length stays quick.
QStringList ComboEntries(const QComboBox& combo);

// Replaces the list; the text in the box stays as it was.
void SetComboEntries(QComboBox& combo, const QStringList& entries);
