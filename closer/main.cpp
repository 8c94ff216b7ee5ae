// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/HiveRegistry.h"
#include "platform/linux/core/LinuxSystemPaths.h"
#include "platform/linux/core/LockFileSingleInstance.h"
#include "platform/linux/x11/X11WindowCloser.h"
#include "closer/linux/XdgFileTypeAssociation.h"
#include "closer/logic/modMAIN.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    LockFileSingleInstance instance;
    LinuxSystemPaths paths;
    std::unique_ptr<HiveRegistry> registry = HiveRegistry::fromEnvironment();
    X11WindowCloser windows;
    dorvik::XdgFileTypeAssociation desktop = dorvik::XdgFileTypeAssociation::fromEnvironment();

    QStringList arguments = app.arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    dorvik::modMAIN closer(instance, *registry, paths, windows, desktop);
    return closer.Main(arguments);
}
