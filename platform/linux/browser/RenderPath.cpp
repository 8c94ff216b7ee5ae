// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/RenderPath.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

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

} // namespace

bool RenderPath::isSoftwareRasteriser(const QString& glRenderer)
{
    const QString name = glRenderer.toLower();
    // Mesa's llvmpipe, softpipe and swrast ("Software Rasterizer"); no GL at all is the same.
    return name.isEmpty() || name.contains(QLatin1String("llvmpipe")) || name.contains(QLatin1String("softpipe"))
           || name.contains(QLatin1String("swrast")) || name.contains(QLatin1String("software rasterizer"));
}

bool RenderPath::choose()
{
    const QByteArray forced = qgetenv("VELMORIA_RENDER");
    bool software = false;
    if (forced == "software")
        software = true;
    else if (forced != "gl")
        software = isSoftwareRasteriser(glRendererName());
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (QCoreApplication* app = QCoreApplication::instance()) app->setProperty(kProperty, software);
    return software;
}
