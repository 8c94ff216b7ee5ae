// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QPixmap>

// A flag drawn the way the window's own flag pictures are: 24 x 24, the flag in the
// middle band (22 x 15, rounded corners), a light gloss and a thin dark edge.
namespace FlagPicture {
QPixmap framed(const QImage& flag);   // null for a null flag
}
