// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/RenderPathMemory.h"

#include "common/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

constexpr qint64 kMaxRead = 4096;

bool validKey(const QByteArray& key)
{
    if (key.isEmpty() || key.size() > 64) return false;
    for (const char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

QList<QByteArray> lines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(kMaxRead).split('\n');
}

// "<key> software" or "<key> gl".
std::optional<std::pair<QByteArray, bool>> parse(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 2 || !validKey(parts[0])) return std::nullopt;
    if (parts[1] == "software") return std::pair{parts[0], true};
    if (parts[1] == "gl") return std::pair{parts[0], false};
    return std::nullopt;
}

} // namespace

RenderPathMemory::RenderPathMemory(QString file) : m_file(std::move(file)) {}

std::optional<bool> RenderPathMemory::find(const QByteArray& key) const
{
    for (const QByteArray& line : lines(m_file))
        if (const auto entry = parse(line); entry && entry->first == key) return entry->second;
    return std::nullopt;
}

bool RenderPathMemory::remember(const QByteArray& key, bool software) const
{
    if (!validKey(key)) return false;
    QByteArray text = key + (software ? " software\n" : " gl\n");
    int kept = 1;
    for (const QByteArray& line : lines(m_file)) {
        const auto entry = parse(line);
        if (!entry || entry->first == key) continue;
        if (++kept > kKept) break;
        text += line + '\n';
    }
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    return WriteWholeFile(m_file, text);
}
