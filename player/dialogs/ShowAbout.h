// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

class frmABOUT;
class frmMAIN;

// A fresh About dialog over the main window: its shell, its player and its logos.
std::unique_ptr<frmABOUT> CreateAbout(frmMAIN& window);

// Opens a fresh About dialog, modal, and releases it when it closes.
void ShowAbout(frmMAIN& window);
