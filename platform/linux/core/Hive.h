// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/RegValue.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// One registry hive in memory, read from and written to the registry export text
// format ("Windows Registry Editor Version 5.00", [ROOT\key] sections, "name"="text",
// @=..., dword:xxxxxxxx, hex:aa,bb). Key paths have "\" between their parts and no
// root name; "" is the root key. Keys and value names match without regard to case and
// keep the case they were created with. Lines the reader does not understand (a hand
// edit, another root's section) are kept as they were and written out again.
class Hive {
public:
    // Deepest key path a hive holds, as the registry it mimics.
    static constexpr int maxDepth = 512;

    // std::nullopt only when nothing of the text can be read as a hive.
    static std::optional<Hive> parse(const QByteArray& text, const QString& rootName);
    QByteArray toText(const QString& rootName) const;

    bool hasKey(const QString& key) const;
    std::optional<RegValue> value(const QString& key, const QString& name) const;
    QStringList subKeys(const QString& key) const;
    QStringList valueNames(const QString& key) const;

    void createKey(const QString& key);                 // with its parents
    void setValue(const QString& key, const QString& name, const RegValue& value);
    bool removeValue(const QString& key, const QString& name);
    bool removeKey(const QString& key);                 // and everything below it

    // Lines of the parsed text that were not understood (comments not counted).
    int unreadLines() const { return m_unreadLines; }

private:
    struct Value {
        QString name;
        RegValue value;
        int hexType = -1;   // a hex(n) type this store does not model, kept as read
    };
    struct Key {
        QString path;
        QList<Value> values;
        QList<QByteArray> kept;   // lines not understood, as read
    };

    static QString mapKey(const QString& path);
    Key* find(const QString& key);
    const Key* find(const QString& key) const;
    Key& ensure(const QString& key);
    bool parseValueLine(const QString& line, Key& key);

    std::map<QString, Key> m_keys;   // by case-folded path, parents before children
    QList<QByteArray> m_kept;        // lines outside any key of this root, as read
    int m_unreadLines = 0;
};
