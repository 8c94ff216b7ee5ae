// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IRegistry.h"
#include <QList>
#include <map>
#include <utility>

// An in-memory registry with the real store's rules: keys and names match without
// regard to case and keep their case; keys are created with their parents; deleting a
// key deletes everything below it. Set failWrites to make every change fail.
class FakeRegistry : public IRegistry {
public:
    bool failWrites = false;
    int writes = 0;   // changes that succeeded

    std::optional<RegValue> readValue(RegRoot root, const QString& key, const QString& name) override
    {
        const Key* k = find(root, key);
        if (!k) return std::nullopt;
        for (const auto& [n, v] : k->values)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        return std::nullopt;
    }
    bool keyExists(RegRoot root, const QString& key) override
    {
        return clean(key).isEmpty() || find(root, key) != nullptr;
    }
    bool createKey(RegRoot root, const QString& key) override
    {
        if (failWrites || !valid(key)) return false;
        ensure(root, clean(key));
        ++writes;
        return true;
    }
    bool writeValue(RegRoot root, const QString& key, const QString& name, const RegValue& value) override
    {
        if (failWrites || !valid(key)) return false;
        Key& k = ensure(root, clean(key));
        ++writes;
        for (auto& [n, v] : k.values) {
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                v = value;
                return true;
            }
        }
        k.values.append({name, value});
        return true;
    }
    bool deleteValue(RegRoot root, const QString& key, const QString& name) override
    {
        if (failWrites) return false;
        Key* k = find(root, key);
        if (!k) return false;
        for (qsizetype i = 0; i < k->values.size(); ++i) {
            if (k->values[i].first.compare(name, Qt::CaseInsensitive) == 0) {
                k->values.removeAt(i);
                ++writes;
                return true;
            }
        }
        return false;
    }
    bool deleteKey(RegRoot root, const QString& key) override
    {
        const QString path = clean(key);
        if (failWrites || path.isEmpty() || !find(root, key)) return false;
        const QString self = folded(path);
        for (auto it = m_keys.begin(); it != m_keys.end();) {
            const bool below = it->first.first == root &&
                               (it->first.second == self || it->first.second.startsWith(self + u'\\'));
            it = below ? m_keys.erase(it) : std::next(it);
        }
        ++writes;
        return true;
    }
    QStringList subKeys(RegRoot root, const QString& key) override
    {
        const QString path = clean(key);
        const QString prefix = path.isEmpty() ? QString() : folded(path) + u'\\';
        QStringList out;
        for (const auto& [id, k] : m_keys) {
            if (id.first != root || !id.second.startsWith(prefix)) continue;
            const QString rest = id.second.mid(prefix.size());
            if (!rest.isEmpty() && !rest.contains(u'\\')) out << k.path.mid(k.path.size() - rest.size());
        }
        return out;
    }
    QStringList valueNames(RegRoot root, const QString& key) override
    {
        QStringList out;
        if (const Key* k = find(root, key))
            for (const auto& v : k->values) out << v.first;
        return out;
    }

private:
    struct Key {
        QString path;
        QList<std::pair<QString, RegValue>> values;
    };
    static QString clean(QString key)
    {
        while (key.startsWith(u'\\')) key.remove(0, 1);
        while (key.endsWith(u'\\')) key.chop(1);
        return key;
    }
    static bool valid(const QString& key) { return !clean(key).contains(QLatin1String("\\\\")); }
    static QString folded(const QString& path) { return path.toCaseFolded(); }
    Key* find(RegRoot root, const QString& key)
    {
        auto it = m_keys.find({root, folded(clean(key))});
        return it == m_keys.end() ? nullptr : &it->second;
    }
    Key& ensure(RegRoot root, const QString& path)
    {
        if (Key* k = find(root, path)) return *k;
        const qsizetype cut = path.lastIndexOf(u'\\');
        if (cut > 0) ensure(root, path.left(cut));
        Key& k = m_keys[{root, folded(path)}];
        k.path = path;
        return k;
    }
    std::map<std::pair<RegRoot, QString>, Key> m_keys;
};
