// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// The drawing path found for each display set-up (by its fingerprint's key), so that a
// start on a known set-up need not load a GL driver to ask its name. One line per set-up,
// the newest first, a few kept; a damaged line is a set-up not known.
class RenderPathMemory {
public:
    explicit RenderPathMemory(QString file);

    // True for the software path, false for GL, nothing when not known.
    std::optional<bool> find(const QByteArray& key) const;
    bool remember(const QByteArray& key, bool software) const;

    static constexpr int kKept = 8;

private:
    QString m_file;
};
