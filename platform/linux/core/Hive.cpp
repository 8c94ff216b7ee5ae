// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/Hive.h"

#include <QStringDecoder>

namespace {

const char header5[] = "Windows Registry Editor Version 5.00";
const char header4[] = "REGEDIT4";

bool hasControl(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

QString escaped(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar c : s) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// Reads a quoted text at pos (which holds the opening quote); pos ends after the closing one.
std::optional<QString> unquote(const QString& line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != u'"') return std::nullopt;
    QString out;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            pos = i + 1;
            return out;
        }
        if (c == u'\\' && i + 1 < line.size() && (line[i + 1] == u'\\' || line[i + 1] == u'"')) {
            out += line[++i];
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

QString hexBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i) out += u',';
        out += QString::asprintf("%02x", static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

std::optional<QByteArray> parseHexBytes(const QString& text)
{
    QByteArray out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return out;
    const QStringList parts = trimmed.split(u',');
    out.reserve(parts.size());
    for (const QString& part : parts) {
        const QString p = part.trimmed();
        if (p.isEmpty() || p.size() > 2) return std::nullopt;
        bool ok = false;
        const uint b = p.toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        out += static_cast<char>(b);
    }
    return out;
}

QByteArray utf16le(const QString& s)
{
    QByteArray out;
    out.reserve((s.size() + 1) * 2);
    for (QChar c : s) {
        out += static_cast<char>(c.unicode() & 0xff);
        out += static_cast<char>(c.unicode() >> 8);
    }
    out += '\0';
    out += '\0';
    return out;
}

// Drops the one terminating NUL only: a text with NULs inside keeps them through a rewrite.
QString fromUtf16le(const QByteArray& b)
{
    QString out;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                                 (static_cast<unsigned char>(b[i + 1]) << 8));
        out += QChar(c);
    }
    if (out.endsWith(QChar(0))) out.chop(1);
    return out;
}

} // namespace

QString Hive::mapKey(const QString& path)
{
    // Folded, with the separator below every other character so children follow their parent.
    QString k = path.toCaseFolded();
    k.replace(u'\\', QChar(1));
    return k;
}

Hive::Key* Hive::find(const QString& key)
{
    auto it = m_keys.find(mapKey(key));
    return it == m_keys.end() ? nullptr : &it->second;
}

const Hive::Key* Hive::find(const QString& key) const
{
    auto it = m_keys.find(mapKey(key));
    return it == m_keys.end() ? nullptr : &it->second;
}

Hive::Key& Hive::ensure(const QString& key)
{
    if (Key* k = find(key)) return *k;
    // Parents first, in a loop: a hand-made path may have very many parts.
    Key* made = nullptr;
    qsizetype cut = -1;
    do {
        cut = key.indexOf(u'\\', cut + 1);
        const QString part = cut < 0 ? key : key.left(cut);
        auto [it, inserted] = m_keys.try_emplace(mapKey(part));
        if (inserted) it->second.path = part;
        made = &it->second;
    } while (cut >= 0);
    return *made;
}

bool Hive::hasKey(const QString& key) const
{
    return key.isEmpty() || find(key) != nullptr;
}

std::optional<RegValue> Hive::value(const QString& key, const QString& name) const
{
    const Key* k = find(key);
    if (!k) return std::nullopt;
    for (const Value& v : k->values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) return v.value;
    return std::nullopt;
}

QStringList Hive::subKeys(const QString& key) const
{
    QStringList out;
    const QString prefix = key.isEmpty() ? QString() : mapKey(key) + QChar(1);
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
        if (!it->first.startsWith(prefix)) break;
        const QString rest = it->first.mid(prefix.size());
        if (rest.isEmpty() || rest.contains(QChar(1))) continue;
        out << it->second.path.mid(it->second.path.size() - rest.size());
    }
    return out;
}

QStringList Hive::valueNames(const QString& key) const
{
    QStringList out;
    if (const Key* k = find(key))
        for (const Value& v : k->values) out << v.name;
    return out;
}

void Hive::createKey(const QString& key)
{
    ensure(key);
}

void Hive::setValue(const QString& key, const QString& name, const RegValue& value)
{
    Key& k = ensure(key);
    for (Value& v : k.values) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = value;
            v.hexType = -1;
            return;
        }
    }
    k.values.append(Value{name, value, -1});
}

bool Hive::removeValue(const QString& key, const QString& name)
{
    Key* k = find(key);
    if (!k) return false;
    for (qsizetype i = 0; i < k->values.size(); ++i) {
        if (k->values[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            k->values.removeAt(i);
            return true;
        }
    }
    return false;
}

bool Hive::removeKey(const QString& key)
{
    if (key.isEmpty()) return false;
    const QString self = mapKey(key);
    auto it = m_keys.find(self);
    if (it == m_keys.end()) return false;
    const QString prefix = self + QChar(1);
    while (it != m_keys.end() && (it->first == self || it->first.startsWith(prefix)))
        it = m_keys.erase(it);
    return true;
}

QByteArray Hive::toText(const QString& rootName) const
{
    QByteArray out = QByteArray(header5) + "\r\n";
    for (const QByteArray& line : m_kept) out += line + "\r\n";
    for (const auto& [mapped, key] : m_keys) {
        if (key.path.isEmpty() && key.values.isEmpty() && key.kept.isEmpty()) continue;
        QString text = QStringLiteral("\r\n[") + rootName;
        if (!key.path.isEmpty()) text += u'\\' + key.path;
        text += QStringLiteral("]\r\n");
        for (const Value& v : key.values) {
            text += v.name.isEmpty() ? QStringLiteral("@") : escaped(v.name);
            text += u'=';
            if (v.hexType == 2) {
                text += QStringLiteral("hex(2):") + hexBytes(utf16le(v.value.text));
            } else if (v.hexType >= 0) {
                text += QStringLiteral("hex(%1):").arg(v.hexType, 0, 16) + hexBytes(v.value.bytes);
            } else {
                switch (v.value.type) {
                case RegType::Sz:
                    // Line ends and other controls cannot stand in a quoted text.
                    text += hasControl(v.value.text) ? QStringLiteral("hex(1):") + hexBytes(utf16le(v.value.text))
                                                     : escaped(v.value.text);
                    break;
                case RegType::Dword:
                    text += QString::asprintf("dword:%08x", v.value.dword);
                    break;
                case RegType::Binary:
                    text += QStringLiteral("hex:") + hexBytes(v.value.bytes);
                    break;
                }
            }
            text += QStringLiteral("\r\n");
        }
        out += text.toUtf8();
        for (const QByteArray& line : key.kept) out += line + "\r\n";
    }
    return out;
}

bool Hive::parseValueLine(const QString& line, Key& key)
{
    qsizetype pos = 0;
    QString name;
    if (line.startsWith(u'@')) {
        pos = 1;
    } else {
        auto n = unquote(line, pos);
        if (!n) return false;
        name = *n;
    }
    while (pos < line.size() && line[pos].isSpace()) ++pos;
    if (pos >= line.size() || line[pos] != u'=') return false;
    ++pos;
    while (pos < line.size() && line[pos].isSpace()) ++pos;
    const QString data = line.mid(pos);

    auto store = [&](const RegValue& v, int hexType) {
        for (Value& old : key.values) {
            if (old.name.compare(name, Qt::CaseInsensitive) == 0) {
                old = Value{name, v, hexType};
                return;
            }
        }
        key.values.append(Value{name, v, hexType});
    };

    if (data == u"-") {
        for (qsizetype i = 0; i < key.values.size(); ++i)
            if (key.values[i].name.compare(name, Qt::CaseInsensitive) == 0) key.values.removeAt(i--);
        return true;
    }
    if (data.startsWith(u'"')) {
        qsizetype p = 0;
        auto text = unquote(data, p);
        if (!text || p != data.size()) return false;
        store(RegValue::sz(*text), -1);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6);
        if (digits.isEmpty() || digits.size() > 8) return false;
        bool ok = false;
        const uint d = digits.toUInt(&ok, 16);
        if (!ok) return false;
        store(RegValue::dw(d), -1);
        return true;
    }
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        int hexType = -1;
        qsizetype p = 3;
        if (p < data.size() && data[p] == u'(') {
            const qsizetype close = data.indexOf(u')', p);
            if (close < 0) return false;
            bool ok = false;
            hexType = data.mid(p + 1, close - p - 1).toInt(&ok, 16);
            if (!ok || hexType < 0) return false;
            p = close + 1;
        }
        if (p >= data.size() || data[p] != u':') return false;
        auto bytes = parseHexBytes(data.mid(p + 1));
        if (!bytes) return false;
        if (hexType == 1) store(RegValue::sz(fromUtf16le(*bytes)), -1);
        else if (hexType == 2) store(RegValue::sz(fromUtf16le(*bytes)), 2);
        else if (hexType == 3) store(RegValue::bin(*bytes), -1);   // hex(3) is plain binary
        else store(RegValue::bin(*bytes), hexType);
        return true;
    }
    return false;
}

namespace {

// The key path of a section line "[ROOT\a\b]" or "[-ROOT\a]" of this root, or nothing.
std::optional<QString> sectionPath(const QString& line, const QString& rootName, bool& remove)
{
    if (!line.endsWith(u']')) return std::nullopt;
    QString inner = line.mid(1, line.size() - 2);
    remove = inner.startsWith(u'-');
    if (remove) inner.remove(0, 1);
    if (inner.compare(rootName, Qt::CaseInsensitive) == 0) return QString();
    if (!inner.startsWith(rootName + u'\\', Qt::CaseInsensitive)) return std::nullopt;
    const QString path = inner.mid(rootName.size() + 1);
    if (path.isEmpty() || path.startsWith(u'\\') || path.endsWith(u'\\') || path.contains(QLatin1String("\\\\")) ||
        path.count(u'\\') >= Hive::maxDepth)
        return std::nullopt;
    return path;
}

// A line in another encoding (a hand edit) cannot be read without changing it.
std::optional<QString> utf8Line(const QByteArray& raw)
{
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = decode(raw);
    if (decode.hasError()) return std::nullopt;
    return line.trimmed();
}

} // namespace

std::optional<Hive> Hive::parse(const QByteArray& text, const QString& rootName)
{
    Hive hive;
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (bytes.trimmed().isEmpty()) return hive;

    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& raw : lines)
        if (raw.endsWith('\r')) raw.chop(1);
    bool readable = false;      // anything at all understood
    bool sawHeader = false;
    Key* current = nullptr;
    QList<QByteArray>* keep = &hive.m_kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype first = i;
        const auto decoded = utf8Line(lines[i]);
        QString line = decoded.value_or(QString());
        if (decoded && line.isEmpty()) continue;
        if (!sawHeader && (line == QLatin1String(header5) || line == QLatin1String(header4))) {
            sawHeader = readable = true;
            continue;
        }
        if (line.startsWith(u';')) {
            keep->append(lines[i]);
            continue;
        }
        if (decoded && line.startsWith(u'[')) {
            bool remove = false;
            const auto path = sectionPath(line, rootName, remove);
            if (!path) {
                // Another root or a broken name: its lines stay as they are.
                current = nullptr;
                keep = &hive.m_kept;
                keep->append(lines[i]);
                ++hive.m_unreadLines;
                continue;
            }
            readable = true;
            if (remove) {
                hive.removeKey(*path);
                current = nullptr;
                keep = &hive.m_kept;
            } else {
                current = &hive.ensure(*path);
                keep = &current->kept;
            }
            continue;
        }
        // Long binary data goes on over lines that end in a backslash, never over a blank
        // line or a section: a rewrite moves kept lines, and must not join them differently.
        bool whole = decoded.has_value();
        bool cutShort = false;
        while (line.endsWith(u'\\') && line.contains(QLatin1String("=hex"), Qt::CaseInsensitive)) {
            const auto next = i + 1 < lines.size() ? utf8Line(lines[i + 1]) : std::optional<QString>(QString());
            if (next && (next->isEmpty() || next->startsWith(u'['))) {
                cutShort = true;
                break;
            }
            line.chop(1);
            ++i;
            whole = whole && next;
            line += next.value_or(QString());
        }
        if (whole && current && hive.parseValueLine(line, *current)) {
            readable = true;
            continue;
        }
        for (qsizetype k = first; k <= i; ++k) keep->append(lines[k]);
        // Whatever stopped an unfinished continuation must stop it again where the line is written.
        if (cutShort) keep->append(QByteArray());
        ++hive.m_unreadLines;
    }
    if (!readable) return std::nullopt;
    return hive;
}
