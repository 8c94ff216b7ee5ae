// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace dorvik {

// A file type as the desktop should know it: the files it covers and the program that
// opens them.
struct FileTypeAssociation {
    QString mimeType;       // "application/x-wexmoor"
    QString description;    // the type's name shown to the user
    QString pattern;        // "*.wxm"
    QString packageName;    // the per-user package that declares the type
    QString handlerName;    // the desktop entry's base name
    QString handlerTitle;   // the desktop entry's Name
    QString programPath;    // absolute path of the program that opens the files
};

// Registers a file type with the desktop for the current user. The desktop's records are
// rewritten only when they differ from what is wanted. False when a step failed.
class IFileTypeAssociation {
public:
    virtual ~IFileTypeAssociation() = default;
    virtual bool associate(const FileTypeAssociation& type) = 0;
};

} // namespace dorvik
