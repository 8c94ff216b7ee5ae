// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>

// Replaces a file by one written whole beside it and renamed over it: a crash or a full
// disk leaves the old file, never part of the new one. The new one is written into a
// private file made afresh under a name of its own (never an existing file or link), and
// the rename replaces whatever stands at the path, a symbolic link included, without
// following it. False when the new one is not there.
bool WriteWholeFile(const QString& path, const QByteArray& data);
