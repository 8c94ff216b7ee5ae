// SPDX-License-Identifier: GPL-3.0-or-later
#include "closer/logic/modMAIN.h"

#include "closer/logic/ListFileReader.h"
#include "player/helpers/modPATH.h"

#include <QFile>
#include <QFileInfo>

namespace dorvik {

namespace {

// Short forms longer than this do not fit the buffer the closer has always used.
constexpr qsizetype shortPathLimit = 249;
// A command line of up to this many characters names no list file.
constexpr qsizetype shortestListCommand = 8;
// Files this small cannot hold a record.
constexpr qint64 smallestListFile = 5;

const QString listExtension = QStringLiteral(".wxm");
const QString defaultListName = QStringLiteral("Dorvik.wxm");

} // namespace

modMAIN::modMAIN(ISingleInstance& instance, IRegistry& registry, ISystemPaths& paths,
                 IWindowCloser& windows, IFileTypeAssociation& desktop)
    : m_instance(instance), m_paths(paths), m_windows(windows),
      m_desktop(desktop), m_reg(registry)
{
}

int modMAIN::Main(const QStringList& arguments)
{
    if (!m_instance.claim(QStringLiteral("dorvik"))) return 0;

    RegisterListFileType();

    const QString commandLine = arguments.join(QLatin1Char(' '));
    if (commandLine.size() < shortestListCommand) return 0;

    if (commandLine.startsWith(QLatin1Char('/')) && commandLine.endsWith(listExtension, Qt::CaseSensitive)) {
        CloseListedWindows(ShortPath(commandLine));
    } else {
        CloseListedWindows(ShortPath(modPATH::AppFolder(m_paths) + defaultListName));
    }
    return 0;
}

QString modMAIN::ProgramPath()
{
    return ShortPath(modPATH::AppFolder(m_paths) + QFileInfo(m_paths.executablePath()).fileName());
}

void modMAIN::RegisterListFileType()
{
    const QString program = ProgramPath();
    const QString quote = QStringLiteral("\"");
    const RegRoot classes = RegRoot::ClassesRoot;

    m_reg.WriteStringValue(classes, QStringLiteral(".wxm"), QString(), QStringLiteral("WXM.File"));
    m_reg.WriteStringValue(classes, QStringLiteral(".wxm"), QStringLiteral("Content Type"), QStringLiteral("text/script"));
    m_reg.WriteStringValue(classes, QStringLiteral("WXM.File"), QString(), QStringLiteral("Wexmoor File"));
    // Paths keep their letter case here: file names on this system are case-sensitive.
    m_reg.WriteStringValue(classes, QStringLiteral("WXM.File\\DefaultIcon"), QString(), program + QStringLiteral(",1"));
    m_reg.WriteStringValue(classes, QStringLiteral("WXM.File\\shell\\open\\command"), QString(),
                           quote + program + quote + QStringLiteral(" %1"));

    // A desktop entry without a program would open nothing.
    if (program.isEmpty()) return;
    FileTypeAssociation type;
    type.mimeType = QStringLiteral("application/x-wexmoor");
    type.description = QStringLiteral("Wexmoor File");
    type.pattern = QStringLiteral("*.wxm");
    type.packageName = QStringLiteral("velmoria-wxm");
    type.handlerName = QStringLiteral("dorvik");
    type.handlerTitle = QStringLiteral("Dorvik");
    type.programPath = program;
    m_desktop.associate(type);
}

QString modMAIN::ShortPath(const QString& path)
{
    const std::optional<QString> shortForm = m_paths.shortPathName(path);
    if (!shortForm || shortForm->isEmpty()) return QString();
    // The short form is handed over in the system code page; one that would not fit
    // gives an empty text rather than an unusable one.
    if (shortForm->toUtf8().size() > shortPathLimit) return QString();
    return *shortForm;
}

void modMAIN::CloseListedWindows(const QString& path)
{
    if (modPATH::FileExists(path) == vbFalse) return;
    // Only a plain file ends: a pipe or a device would keep the reader waiting.
    if (!QFileInfo(path).isFile()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    // Sized from what was read, not from the name: the file may change meanwhile.
    const QByteArray data = file.readAll();
    file.close();
    if (data.size() < smallestListFile) return;
    CloseWindowsOfList(data);
}

void modMAIN::CloseWindowsOfList(const QByteArray& data)
{
    ListFileReader reader(data);
    while (std::optional<ListRecord> record = reader.next()) {
        CloseWindowByName(record->className, record->title);
    }
}

void modMAIN::CloseWindowByName(const QString& className, const QString& title)
{
    const qsizetype classLength = className.size();
    const qsizetype titleLength = title.size();
    const bool classUsable = classLength == 0 || classLength >= 2;
    const bool titleUsable = titleLength == 0 || titleLength >= 2;
    if (!classUsable || !titleUsable) return;
    if (classLength == 0 && titleLength == 0) return;

    const std::uint64_t window = m_windows.findWindow(className, title);
    if (window == 0) return;
    m_windows.closeWindow(window);
}

} // namespace dorvik
