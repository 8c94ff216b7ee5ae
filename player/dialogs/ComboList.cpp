// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/ComboList.h"

#include <QComboBox>
#include <QStringListModel>

QStringList ComboEntries(const QComboBox& combo)
{
    if (const auto* model = qobject_cast<const QStringListModel*>(combo.model()))
        return model->stringList();
    QStringList entries;
    entries.reserve(combo.count());
    for (int i = 0; i < combo.count(); ++i)
        entries.append(combo.itemText(i));
    return entries;
}

void SetComboEntries(QComboBox& combo, const QStringList& entries)
{
    const QString text = combo.currentText();
    const bool blocked = combo.blockSignals(true);
    if (auto* model = qobject_cast<QStringListModel*>(combo.model())) {
        model->setStringList(entries);
    } else {
        combo.clear();
        combo.addItems(entries);
    }
    combo.setCurrentIndex(-1);   // the text is what was typed, not a pick from the list
    combo.blockSignals(blocked);
    combo.setEditText(text);
}
