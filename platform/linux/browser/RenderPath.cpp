// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/RenderPath.h"

#include "platform/linux/browser/DisplayFingerprint.h"
#include "platform/linux/browser/RenderPathMemory.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>

#include <array>

namespace {

// The renderer's name, or empty when no GL context can be made at all.
QString glRendererName()
{
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString text = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return text;
}

// Whether the application object will take the X11 window system (Qt's own choice).
bool onXcb()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) return platform.startsWith("xcb");
    return !qEnvironmentVariableIsEmpty("DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland";
}

// With GL kept out, the window system and the web engine each say once that they have no
// GL; that is the intent, not news for the user's terminal.
QtMessageHandler g_next = nullptr;

void withoutNoGlNotices(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    static constexpr std::array expected{"QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled",
                                         "QXcbIntegration: Cannot create platform offscreen surface, neither GLX nor EGL are enabled",
                                         "No suitable graphics backend found"};
    if (type == QtWarningMsg)
        for (const char* e : expected)
            if (text.trimmed() == QLatin1String(e)) return;
    if (g_next) g_next(type, context, text);
}

void keepNoGlNoticesQuiet()
{
    // Once: handed over twice, the filter would be its own next handler.
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_next = qInstallMessageHandler(withoutNoGlNotices);
}

std::optional<bool> forcedPath()
{
    const QByteArray forced = qgetenv("VELMORIA_RENDER");
    if (forced == "software") return true;
    if (forced == "gl") return false;
    return std::nullopt;
}

} // namespace

QString RenderPath::defaultMemoryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/velmoria/render-path");
}

bool RenderPath::isSoftwareRasteriser(const QString& glRenderer)
{
    const QString name = glRenderer.toLower();
    // Mesa's llvmpipe, softpipe and swrast ("Software Rasterizer"); no GL at all is the same.
    return name.isEmpty() || name.contains(QLatin1String("llvmpipe")) || name.contains(QLatin1String("softpipe"))
           || name.contains(QLatin1String("swrast")) || name.contains(QLatin1String("software rasterizer"));
}

RenderPath::Early RenderPath::decideEarly(const QString& memoryFile)
{
    Early early;
    early.software = forcedPath();
    if (!early.software) {
        early.key = DisplayFingerprint::key(DisplayFingerprint::text());
        early.software = RenderPathMemory(memoryFile).find(early.key);
    }
    if (early.software.value_or(false)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // A user's own choice of integration stands.
        if (onXcb() && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
            qputenv("QT_XCB_GL_INTEGRATION", "none");
            early.glKeptOut = true;
            keepNoGlNoticesQuiet();
        }
    }
    return early;
}

bool RenderPath::choose(const Early& early, const QString& memoryFile)
{
    // Read while the application object was made; programs the player starts get the
    // environment it was given.
    if (early.glKeptOut) qunsetenv("QT_XCB_GL_INTEGRATION");
    bool software = false;
    if (const auto forced = forcedPath())
        software = *forced;
    else if (early.software)
        software = *early.software;
    else {
        software = isSoftwareRasteriser(glRendererName());
        if (!early.key.isEmpty()) RenderPathMemory(memoryFile).remember(early.key, software);
    }
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (QCoreApplication* app = QCoreApplication::instance()) app->setProperty(kProperty, software);
    return software;
}
