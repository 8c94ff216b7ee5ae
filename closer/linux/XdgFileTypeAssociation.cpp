// SPDX-License-Identifier: GPL-3.0-or-later
#include "closer/linux/XdgFileTypeAssociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <utility>

namespace dorvik {

namespace {

enum class Write { Failed, Unchanged, Written };

// Writes the file only when its content would change, replacing it whole.
Write writeIfChanged(const QString& path, const QByteArray& content)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content) return Write::Unchanged;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return Write::Failed;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Write::Failed;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return Write::Failed;
    }
    return file.commit() ? Write::Written : Write::Failed;
}

// Runs a tool of the desktop with its arguments as they are (no shell), within a time limit.
bool runTool(const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) return false;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool hasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    }
    return false;
}

QString homeFolder(const char* variable, const QString& belowHome)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && QDir::isAbsolutePath(set)) return set;
    return QDir::homePath() + QLatin1Char('/') + belowHome;
}

} // namespace

XdgFileTypeAssociation::XdgFileTypeAssociation(QString dataHome, QString configHome)
    : m_dataHome(std::move(dataHome)), m_configHome(std::move(configHome))
{
}

XdgFileTypeAssociation XdgFileTypeAssociation::fromEnvironment()
{
    return XdgFileTypeAssociation(homeFolder("XDG_DATA_HOME", QStringLiteral(".local/share")),
                                  homeFolder("XDG_CONFIG_HOME", QStringLiteral(".config")));
}

bool XdgFileTypeAssociation::associate(const FileTypeAssociation& type)
{
    if (m_dataHome.isEmpty() || m_configHome.isEmpty()) return false;
    if (hasControlCharacter(type.mimeType) || hasControlCharacter(type.handlerName)
        || hasControlCharacter(type.handlerTitle) || type.handlerName.contains(QLatin1Char('/'))
        || type.packageName.contains(QLatin1Char('/')))
        return false;
    bool ok = writeMimePackage(type);
    ok = writeDesktopEntry(type) && ok;
    ok = writeDefaultApplication(type) && ok;
    return ok;
}

bool XdgFileTypeAssociation::writeMimePackage(const FileTypeAssociation& type)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), type.mimeType);
    writer.writeTextElement(QStringLiteral("comment"), type.description);
    writer.writeEmptyElement(QStringLiteral("sub-class-of"));
    writer.writeAttribute(QStringLiteral("type"), QStringLiteral("text/plain"));
    writer.writeEmptyElement(QStringLiteral("glob"));
    writer.writeAttribute(QStringLiteral("pattern"), type.pattern);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();

    const QString mimeFolder = m_dataHome + QStringLiteral("/mime");
    const Write written = writeIfChanged(mimeFolder + QStringLiteral("/packages/") + type.packageName
                                             + QStringLiteral(".xml"),
                                         xml);
    if (written == Write::Failed) return false;
    // A refresh that failed earlier left no cache: try again even when nothing changed.
    if (written == Write::Unchanged && QFileInfo::exists(mimeFolder + QStringLiteral("/mime.cache"))) return true;
    return runTool(QStringLiteral("update-mime-database"), {mimeFolder});
}

QString XdgFileTypeAssociation::execArgument(const QString& program)
{
    if (program.isEmpty() || hasControlCharacter(program)) return QString();
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : program) {
        if (reserved.contains(c)) needsQuotes = true;
    }
    QString argument;
    if (needsQuotes) {
        argument += QLatin1Char('"');
        for (QChar c : program) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = program;
    }
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The entry's own string escapes come on top of the quoting.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument;
}

bool XdgFileTypeAssociation::writeDesktopEntry(const FileTypeAssociation& type)
{
    const QString exec = execArgument(type.programPath);
    if (exec.isEmpty()) return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2 %f\n"
                                         "MimeType=%3;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(type.handlerTitle, exec, type.mimeType);
    const QString applications = m_dataHome + QStringLiteral("/applications");
    const Write written = writeIfChanged(applications + QLatin1Char('/') + type.handlerName
                                             + QStringLiteral(".desktop"),
                                         entry.toUtf8());
    if (written == Write::Failed) return false;
    // The desktop's cache of handlers per type is a help, not a need: its lack is no failure.
    if (written == Write::Written) runTool(QStringLiteral("update-desktop-database"), {applications});
    return true;
}

bool XdgFileTypeAssociation::writeDefaultApplication(const FileTypeAssociation& type)
{
    const QString path = m_configHome + QStringLiteral("/mimeapps.list");
    QByteArray old;
    QFile current(path);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) return false;
        old = current.readAll();
        current.close();
    }
    const QString section = QStringLiteral("[Default Applications]");
    const QString key = type.mimeType + QLatin1Char('=');
    const QString line = key + type.handlerName + QStringLiteral(".desktop");

    QStringList lines = QString::fromUtf8(old).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    qsizetype sectionAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == section) {
            sectionAt = i;
            break;
        }
    }
    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
        lines.append(section);
        lines.append(line);
    } else {
        qsizetype end = sectionAt + 1;
        qsizetype found = -1;
        while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('['))) {
            if (found < 0 && lines[end].trimmed().startsWith(key)) found = end;
            ++end;
        }
        if (found >= 0) {
            lines[found] = line;
        } else {
            qsizetype at = end;
            while (at > sectionAt + 1 && lines[at - 1].trimmed().isEmpty()) --at;
            lines.insert(at, line);
        }
    }
    const QByteArray content = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return writeIfChanged(path, content) != Write::Failed;
}

} // namespace dorvik
