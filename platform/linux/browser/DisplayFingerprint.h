// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>

// What decides which GL driver a window of this session gets, read without loading one:
// the session and GL environment, the GPUs and their kernel drivers, the installed GL
// vendor libraries and Mesa drivers, and what the X server offers for direct rendering.
// Two starts with the same fingerprint get the same driver.
namespace DisplayFingerprint {

// The facts, one per line.
QByteArray text();

// A short key of the facts.
QByteArray key(const QByteArray& text);

}
