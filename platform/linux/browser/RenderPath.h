// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QCoreApplication>
#include <QString>
#include <QVariant>

// How the window is drawn. Where the GL driver is itself a software rasteriser (virtual
// machines, remote desktops, no GPU), composing the window through GL only adds a copy
// of every frame in software: the web view then draws on Qt Quick's software scene graph
// (and the engine without its GPU process) and the video through the core's software
// renderer. A real GPU keeps the GL path.
namespace RenderPath {

constexpr const char* kProperty = "velmoria.softwareRender";

// From the driver's own name (GL_RENDERER).
bool isSoftwareRasteriser(const QString& glRenderer);

// Decides once, after the application object and before the first window; returns true
// for the software path. VELMORIA_RENDER=gl or =software overrides the driver's name.
bool choose();

// The decision, for every part of the process (the media component reads it too).
inline bool software()
{
    return QCoreApplication::instance() && QCoreApplication::instance()->property(kProperty).toBool();
}

}
