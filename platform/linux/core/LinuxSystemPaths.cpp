// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LinuxSystemPaths.h"

#include <QStandardPaths>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
QString xdgFolder(const char* var, const char* fallbackBelowHome)
{
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
    return QDir::homePath() + u'/' + QLatin1String(fallbackBelowHome);
}

} // namespace

QString LinuxSystemPaths::executablePath()
{
    if (QCoreApplication::instance()) {
        const QString p = QCoreApplication::applicationFilePath();
        if (!p.isEmpty()) return p;
    }
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

std::optional<QString> LinuxSystemPaths::systemDirectory()
{
    const QString v = qEnvironmentVariable("VELMORIA_SYSTEM_DIR");
    if (!v.isEmpty()) return v;
    const QString exe = executablePath();
    if (exe.isEmpty()) return std::nullopt;
    return QFileInfo(exe).absolutePath() + QStringLiteral("/components");
}

std::optional<QString> LinuxSystemPaths::tempPath()
{
    // A relative folder would be taken from wherever the program was started: unset.
    QString t = qEnvironmentVariable("TMPDIR");
    if (t.isEmpty() || !QDir::isAbsolutePath(t)) t = QStringLiteral("/tmp");
    if (!t.endsWith(u'/')) t += u'/';
    return t;
}

std::optional<QString> LinuxSystemPaths::specialFolder(int csidl)
{
    switch (csidl) {
    case csidlRecent:
        return xdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/RecentDocuments");
    case csidlInternetCache:
        return xdgFolder("XDG_CACHE_HOME", ".cache") + QStringLiteral("/velmoria/Temporary Internet Files");
    case csidlCookies:
        return xdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/velmoria/Cookies");
    case csidlMyMusic: {
        // The user's XDG music folder, else ~/Music.
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        return music.isEmpty() ? QDir::homePath() + QStringLiteral("/Music") : music;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> LinuxSystemPaths::shortPathName(const QString& path)
{
    // No 8.3 names here: the short form of an existing path is the path itself.
    if (path.isEmpty() || path.contains(QChar(0))) return std::nullopt;
    if (!QFileInfo::exists(path)) return std::nullopt;
    return path;
}

QString LinuxSystemPaths::userStateFolder()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state") + QStringLiteral("/velmoria/");
}
