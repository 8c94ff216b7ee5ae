// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include "platform/ISystemPaths.h"
#include <QString>
#include <cstdint>

// Folders and paths. Folders come back ending in exactly one "/" unless said otherwise;
// no routine reports an error: each gives its fallback ("" or 0) instead.
namespace modPATH {

QString AppFolder(ISystemPaths& paths);                 // folder of the running executable, with "/"
// The executable's file name without its suffix; a name whose last dot starts no
// suffix (letters only, as in ".bin") is whole: "velmoria-1.7" stays "velmoria-1.7".
QString ExeBaseName(ISystemPaths& paths);
QString WithBackslash(const QString& text);             // appends the separator "/" unless there; "" stays ""
VBool FileExists(const QString& path);                  // -1 when a file (not a folder) is there
QString SystemFolder(ISystemPaths& paths);              // folder of the platform components, no trailing "/"
QString ShortPath(ISystemPaths& paths, const QString& path);   // the path when it exists, else ""
QString TempFolder(ISystemPaths& paths);                // temporary folder, with "/"
QString SpecialFolder(ISystemPaths& paths, std::int32_t csidl); // shell folder 8, 32 or 33, with "/"

// Where the file of this name that the program keeps beside its executable lives:
// the application folder when the user may write there, else the per-user state
// folder. A file already present in the state folder is used from there first.
QString UserFilePath(ISystemPaths& paths, const QString& fileName);

} // namespace modPATH
