// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/helpers/WshShell.h"
#include "common/RoundHalfEven.h"

#include <cmath>

namespace {

std::optional<RegRoot> rootNamed(const QString& name)
{
    struct Root { const char* longName; const char* shortName; RegRoot root; };
    static const Root roots[] = {
        {"HKEY_CURRENT_USER", "HKCU", RegRoot::CurrentUser},
        {"HKEY_LOCAL_MACHINE", "HKLM", RegRoot::LocalMachine},
        {"HKEY_CLASSES_ROOT", "HKCR", RegRoot::ClassesRoot},
    };
    for (const Root& r : roots)
        if (name.compare(QLatin1String(r.longName), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(r.shortName), Qt::CaseInsensitive) == 0)
            return r.root;
    return std::nullopt;
}

// A whole number of 32 bits from a variant: integers wrap as the registry stores them,
// fractions round half to even, anything else is refused.
std::optional<std::uint32_t> dwordOf(const QVariant& value)
{
    bool ok = false;
    const qlonglong whole = value.toLongLong(&ok);
    if (ok && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float) {
        if (whole < -2147483648LL || whole > 4294967295LL) return std::nullopt;
        return static_cast<std::uint32_t>(whole);
    }
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    const double r = RoundHalfEven(d);
    if (r < -2147483648.0 || r > 4294967295.0) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(r));
}

} // namespace

WshShell::WshShell(IRegistry& registry) : m_registry(registry) {}

std::optional<WshShell::Address> WshShell::parse(const QString& name)
{
    const qsizetype first = name.indexOf(u'\\');
    if (first <= 0) return std::nullopt;
    auto root = rootNamed(name.left(first));
    if (!root) return std::nullopt;
    const QString rest = name.mid(first + 1);
    if (rest.endsWith(u'\\')) return Address{*root, rest.chopped(1), QString(), true};
    const qsizetype last = rest.lastIndexOf(u'\\');
    if (last < 0) return Address{*root, QString(), rest, false};
    return Address{*root, rest.left(last), rest.mid(last + 1), false};
}

std::optional<RegValue> WshShell::RegRead(const QString& name)
{
    auto a = parse(name);
    if (!a) return std::nullopt;
    if (auto v = m_registry.readValue(a->root, a->key, a->value)) return v;
    // A key without a default value reads as an empty text; a missing key does not read.
    if (a->isKey && m_registry.keyExists(a->root, a->key)) return RegValue::sz(QString());
    return std::nullopt;
}

bool WshShell::RegWrite(const QString& name, const QVariant& value, const QString& type)
{
    auto a = parse(name);
    if (!a) return false;
    RegValue v;
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("REG_SZ") || t == QLatin1String("REG_EXPAND_SZ")) {
        v = RegValue::sz(value.toString());
    } else if (t == QLatin1String("REG_DWORD")) {
        auto d = dwordOf(value);
        if (!d) return false;
        v = RegValue::dw(*d);
    } else if (t == QLatin1String("REG_BINARY")) {
        if (value.typeId() == QMetaType::QByteArray) {
            v = RegValue::bin(value.toByteArray());
        } else {
            auto d = dwordOf(value);
            if (!d) return false;
            QByteArray bytes(4, '\0');
            for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((*d >> (8 * i)) & 0xff);
            v = RegValue::bin(bytes);
        }
    } else {
        return false;
    }
    return m_registry.writeValue(a->root, a->key, a->value, v);
}

bool WshShell::RegDelete(const QString& name)
{
    auto a = parse(name);
    if (!a) return false;
    if (a->isKey) return !a->key.isEmpty() && m_registry.deleteKey(a->root, a->key);
    return m_registry.deleteValue(a->root, a->key, a->value);
}
