// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// One registry value as the store keeps it.
enum class RegType { Sz, Dword, Binary };

struct RegValue {
    RegType type = RegType::Sz;
    QString text;          // REG_SZ
    std::uint32_t dword = 0;  // REG_DWORD
    QByteArray bytes;      // REG_BINARY

    static RegValue sz(const QString& s) { RegValue v; v.type = RegType::Sz; v.text = s; return v; }
    static RegValue dw(std::uint32_t d) { RegValue v; v.type = RegType::Dword; v.dword = d; return v; }
    static RegValue bin(const QByteArray& b) { RegValue v; v.type = RegType::Binary; v.bytes = b; return v; }
    bool operator==(const RegValue& o) const {
        if (type != o.type) return false;
        switch (type) {
        case RegType::Sz: return text == o.text;
        case RegType::Dword: return dword == o.dword;
        case RegType::Binary: return bytes == o.bytes;
        }
        return false;
    }
};
