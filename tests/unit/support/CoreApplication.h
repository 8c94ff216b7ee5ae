// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QCoreApplication>

// An application object for tests that need an event loop, made once for the process.
inline void ensureCoreApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}
