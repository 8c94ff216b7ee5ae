// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "closer/logic/IFileTypeAssociation.h"

#include <QString>

namespace dorvik {

// The desktop's file types for the current user, as freedesktop.org lays them out: a
// shared-mime-info package under the data folder, a desktop entry for the program, and
// the default application in mimeapps.list under the config folder.
class XdgFileTypeAssociation : public IFileTypeAssociation {
public:
    XdgFileTypeAssociation(QString dataHome, QString configHome);
    // $XDG_DATA_HOME and $XDG_CONFIG_HOME, else their defaults below $HOME.
    static XdgFileTypeAssociation fromEnvironment();

    bool associate(const FileTypeAssociation& type) override;

    // The Exec line's program argument, quoted and escaped for a desktop entry; empty
    // when the path cannot be written there.
    static QString execArgument(const QString& program);

private:
    bool writeMimePackage(const FileTypeAssociation& type);
    bool writeDesktopEntry(const FileTypeAssociation& type);
    bool writeDefaultApplication(const FileTypeAssociation& type);

    QString m_dataHome;
    QString m_configHome;
};

} // namespace dorvik
