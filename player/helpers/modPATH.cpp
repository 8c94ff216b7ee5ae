// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/helpers/modPATH.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace modPATH {

namespace {
const QChar separator = u'/';
}

QString AppFolder(ISystemPaths& paths)
{
    const QString exe = paths.executablePath();
    if (exe.isEmpty()) return QString();
    const qsizetype cut = exe.lastIndexOf(separator);
    if (cut < 0) return QString();
    // The root folder keeps its single separator.
    return WithBackslash(exe.left(cut + 1));
}

QString ExeBaseName(ISystemPaths& paths)
{
    const QString exe = paths.executablePath();
    const QString name = exe.mid(exe.lastIndexOf(separator) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) return name;
    for (const QChar c : QStringView(name).mid(dot + 1))
        if (!c.isLetter()) return name;
    return name.left(dot);
}

QString WithBackslash(const QString& text)
{
    if (text.isEmpty() || text.endsWith(separator)) return text;
    return text + separator;
}

VBool FileExists(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0))) return vbFalse;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return vbFalse;
    return toVBool(!S_ISDIR(st.st_mode));
}

QString SystemFolder(ISystemPaths& paths)
{
    const auto dir = paths.systemDirectory();
    if (!dir || dir->isEmpty()) return QString();
    QString d = *dir;
    while (d.size() > 1 && d.endsWith(separator)) d.chop(1);
    return d;
}

QString ShortPath(ISystemPaths& paths, const QString& path)
{
    if (path.size() <= 2) return QString();
    const auto s = paths.shortPathName(path);
    if (!s || s->isEmpty()) return QString();
    return *s;
}

QString TempFolder(ISystemPaths& paths)
{
    const auto t = paths.tempPath();
    if (!t || t->isEmpty()) return QString();
    QString d = *t;
    if (d.size() > 1 && d.endsWith(separator)) d.chop(1);
    return WithBackslash(d);
}

QString SpecialFolder(ISystemPaths& paths, std::int32_t csidl)
{
    const auto f = paths.specialFolder(csidl);
    if (!f || f->isEmpty()) return QString();
    return WithBackslash(*f);
}

QString UserFilePath(ISystemPaths& paths, const QString& fileName)
{
    const QString stateFolder = WithBackslash(paths.userStateFolder());
    const QString inState = stateFolder.isEmpty() ? QString() : stateFolder + fileName;
    if (!inState.isEmpty() && QFileInfo::exists(inState)) return inState;

    const QString app = AppFolder(paths);
    if (!app.isEmpty() && ::access(QFile::encodeName(app).constData(), W_OK | X_OK) == 0)
        return app + fileName;
    if (inState.isEmpty()) return app + fileName;
    QDir().mkpath(stateFolder);
    return inState;
}

} // namespace modPATH
