// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "closer/logic/IFileTypeAssociation.h"
#include "platform/IRegistry.h"
#include "platform/ISingleInstance.h"
#include "platform/ISystemPaths.h"
#include "platform/IWindowCloser.h"
#include "closer/logic/modREG.h"

#include <QString>
#include <QStringList>

namespace dorvik {

// The window closer: one pass per start. It registers the list-file type, then closes
// the windows named in the list file that its command line points to.
class modMAIN {
public:
    modMAIN(ISingleInstance& instance, IRegistry& registry, ISystemPaths& paths,
            IWindowCloser& windows, IFileTypeAssociation& desktop);

    // arguments: the command line after the program name. Returns the exit code.
    int Main(const QStringList& arguments);

    void RegisterListFileType();
    QString ShortPath(const QString& path);
    void CloseListedWindows(const QString& path);
    void CloseWindowByName(const QString& className, const QString& title);

    // The list's own bytes for callers that already hold them (CloseListedWindows reads
    // the file and comes here).
    void CloseWindowsOfList(const QByteArray& data);

private:
    QString ProgramPath();

    ISingleInstance& m_instance;
    ISystemPaths& m_paths;
    IWindowCloser& m_windows;
    IFileTypeAssociation& m_desktop;
    modREG m_reg;
};

} // namespace dorvik
