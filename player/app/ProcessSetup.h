// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/browser/RenderPath.h"

// What every process that shows the player does around making its application object:
// the program itself, its end-to-end tests and its benchmarks, so that they measure and
// test the program as users run it.
namespace ProcessSetup {

// Before the application object: the web engine's switches and schemes, and the drawing
// path where it is already known.
RenderPath::Early beforeApplication();

// After the application object, before the first window: how windows are drawn.
void beforeWindows(const RenderPath::Early& early);

}
