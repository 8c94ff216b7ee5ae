#include "RemoveDuplicates.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSet>

QStringList WithoutDuplicates(const QStringList& entries)
{
    QStringList kept;
    QSet<QString> keys;
    keys.reserve(entries.size());
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue;
        const QString key = entry.toCaseFolded();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        kept.append(entry);
    }
    return kept;
}

void RemoveDuplicates(QComboBox& combo)
{
    const QString text = combo.currentText();
    if (combo.count() == 0)
        return;
    QStringList entries;
    entries.reserve(combo.count());
    for (int i = 0; i < combo.count(); ++i)
        entries.append(combo.itemText(i));
    const QStringList kept = WithoutDuplicates(entries);
    // One batch: a long history is not re-laid out entry by entry.
    const bool blocked = combo.blockSignals(true);
    combo.clear();
    combo.addItems(kept);
    combo.setCurrentIndex(-1);   // the text is what was typed, not a pick from the list
    combo.blockSignals(blocked);
    combo.setEditText(text);
    if (QLineEdit* edit = combo.lineEdit())
        edit->setSelection(0, static_cast<int>(text.size()));
}
