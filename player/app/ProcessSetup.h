// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every process that shows the player does around making its application object:
// the program itself, its end-to-end tests and its benchmarks, so that they measure and
// test the program as users run it.
namespace ProcessSetup {

// Before the application object: the web engine's switches and schemes.
void beforeApplication();

// After the application object, before the first window: how windows are drawn.
void beforeWindows();

}
