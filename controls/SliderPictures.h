// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>

// The ten prepared pictures the slider is drawn from. Their sizes are fixed; in each
// fill strip the pixels 6..12 across the track form the groove, which the slider
// repaints, and the pixels around them are the groove's edges.
struct SliderPictures {
    static constexpr int kGrooveFirst = 6;
    static constexpr int kGrooveLast = 12;

    QImage left;        // 11 x 20, horizontal end caps
    QImage right;       // 14 x 20
    QImage handle;      // 19 x 10
    QImage fullFill;    // 1 x 20, stretched left of the handle
    QImage emptyFill;   // 1 x 20, stretched right of it
    QImage up;          // 20 x 14, vertical end caps
    QImage down;        // 20 x 11
    QImage handle2;     // 10 x 19
    QImage fullFill2;   // 20 x 1, stretched below the handle's top edge
    QImage emptyFill2;  // 20 x 1, stretched above it

    // Drawn for a dark window: a dark rounded groove with light edges, a light handle.
    static SliderPictures make();
};
