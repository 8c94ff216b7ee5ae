// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/RemoveDuplicates.h"

#include "player/dialogs/ComboList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSet>

namespace {

// An entry as a key that ignores letter case, without a folded copy of each entry.
struct CaseFreeKey {
    QStringView text;
};

bool operator==(CaseFreeKey a, CaseFreeKey b)
{
    return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
}

// Hashes what folds to ASCII and leaves the rest to the comparison: entries that
// compare equal fold alike code point by code point, so they hash alike.
size_t qHash(CaseFreeKey key, size_t seed)
{
    size_t h = seed;
    for (const QChar c : key.text) {
        const char16_t folded = c.unicode() < 0x80 ? (c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + 32 : c.unicode())
                                                   : c.toCaseFolded().unicode();
        if (folded < 0x80)
            h = h * 31 + folded;
    }
    return h;
}

} // namespace

QStringList WithoutDuplicates(const QStringList& entries)
{
    QStringList kept;
    kept.reserve(entries.size());
    QSet<CaseFreeKey> keys;
    keys.reserve(entries.size());
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue;
        const qsizetype before = keys.size();
        keys.insert(CaseFreeKey{entry});   // views into entries, which outlive the set
        if (keys.size() != before)
            kept.append(entry);
    }
    return kept;
}

void RemoveDuplicates(QComboBox& combo)
{
    const QString text = combo.currentText();
    if (combo.count() == 0)
        return;
    SetComboEntries(combo, WithoutDuplicates(ComboEntries(combo)));
    combo.setEditText(text);
    if (QLineEdit* edit = combo.lineEdit())
        edit->setSelection(0, static_cast<int>(text.size()));
}
