#include "HiveRegistry.h"
#include "LinuxSystemPaths.h"
#include "LockFileSingleInstance.h"
#include "X11WindowCloser.h"
#include "XdgFileTypeAssociation.h"
#include "modMAIN.h"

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
