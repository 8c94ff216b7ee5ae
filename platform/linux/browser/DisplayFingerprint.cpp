// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/DisplayFingerprint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <array>
#include <sys/stat.h>
#include <cstdlib>

namespace {

void addEnvironment(QByteArray& out)
{
    static constexpr std::array names{"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION",
                                      "QT_OPENGL", "LIBGL_ALWAYS_SOFTWARE", "LIBGL_ALWAYS_INDIRECT", "GALLIUM_DRIVER",
                                      "MESA_LOADER_DRIVER_OVERRIDE", "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES",
                                      "LD_LIBRARY_PATH", "LD_PRELOAD"};
    for (const char* name : names)
        out += QByteArray(name) + '=' + qgetenv(name) + '\n';
}

QByteArray firstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readLine(128).trimmed();
}

// Each render node and card with its kernel driver and PCI ids.
void addGpus(QByteArray& out)
{
    const QStringList nodes = QDir(QStringLiteral("/sys/class/drm")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& node : nodes) {
        if (node.contains(QLatin1Char('-'))) continue;   // connectors (card0-HDMI-A-1)
        const QString device = QStringLiteral("/sys/class/drm/") + node + QStringLiteral("/device");
        out += "gpu " + node.toUtf8() + ' ' + QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName().toUtf8()
               + ' ' + firstLine(device + QStringLiteral("/vendor")) + ' ' + firstLine(device + QStringLiteral("/device")) + '\n';
    }
    out += "nvidia " + firstLine(QStringLiteral("/sys/module/nvidia/version")) + '\n';
}

// The GL vendor libraries and Mesa's drivers as installed: an update or a new driver
// changes a name, a size or a time. The vendor libraries by their names, as the library
// folder is too large to list at every start.
void addLibraries(QByteArray& out)
{
    // stat() itself: Qt's file times would load the time zone data, slow at start.
    const auto add = [&](const QFileInfo& f) {
        const QString path = f.canonicalFilePath();
        struct stat st {};
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return;
        out += "lib " + f.fileName().toUtf8() + ' ' + QFileInfo(path).fileName().toUtf8() + ' ' + QByteArray::number(qint64(st.st_size))
               + ' ' + QByteArray::number(qint64(st.st_mtime)) + '\n';
    };
    const QString libraries = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QLatin1Char('/');
    static constexpr std::array vendors{"libGLX_mesa.so.0", "libGLX_nvidia.so.0", "libGLX_indirect.so.0", "libEGL_mesa.so.0",
                                        "libEGL_nvidia.so.0"};
    for (const char* name : vendors)
        add(QFileInfo(libraries + QLatin1String(name)));
    // Matched by hand: name filters would compile a regular expression at every start.
    const std::pair<QString, QLatin1String> folders[] = {{libraries + QStringLiteral("dri"), QLatin1String("_dri.so")},
                                                         {QStringLiteral("/usr/share/glvnd/egl_vendor.d"), QLatin1String(".json")}};
    for (const auto& [folder, ending] : folders) {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
        for (const QString& name : names)
            if (name.endsWith(ending)) add(QFileInfo(folder + QLatin1Char('/') + name));
    }
}

// The X server and whether it offers direct rendering: Xvfb, Xvnc and xrdp do not, and
// Mesa then draws in software even on a machine with a GPU.
void addXServer(QByteArray& out)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        out += "x none\n";
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    out += "x " + QByteArray(xcb_setup_vendor(setup), xcb_setup_vendor_length(setup)) + ' '
           + QByteArray::number(setup->release_number) + '\n';
    static constexpr std::array extensions{"GLX", "DRI2", "DRI3", "NV-GLX", "NV-CONTROL"};
    std::array<xcb_query_extension_cookie_t, extensions.size()> cookies{};
    for (std::size_t i = 0; i < extensions.size(); ++i)
        cookies[i] = xcb_query_extension(c, static_cast<uint16_t>(qstrlen(extensions[i])), extensions[i]);
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c, cookies[i], nullptr);
        out += "x " + QByteArray(extensions[i]) + ' ' + (reply && reply->present ? "yes" : "no") + '\n';
        std::free(reply);
    }
    xcb_disconnect(c);
}

} // namespace

QByteArray DisplayFingerprint::text()
{
    QByteArray out;
    addEnvironment(out);
    addGpus(out);
    addLibraries(out);
    addXServer(out);
    return out;
}

QByteArray DisplayFingerprint::key(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(32);
}
