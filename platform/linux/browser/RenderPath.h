// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <optional>

// How the window is drawn. Where the GL driver is itself a software rasteriser (virtual
// machines, remote desktops, no GPU), composing the window through GL only adds a copy
// of every frame in software: the web view then draws on Qt Quick's software scene graph
// (and the engine without its GPU process) and the video through the core's software
// renderer. A real GPU keeps the GL path.
namespace RenderPath {

constexpr const char* kProperty = "velmoria.softwareRender";

// Where the path found for each display set-up is kept.
QString defaultMemoryFile();

// From the driver's own name (GL_RENDERER).
bool isSoftwareRasteriser(const QString& glRenderer);

// What is known before the application object: the path when forced or remembered for
// this display set-up (see RenderPathMemory), and that set-up's key.
struct Early {
    std::optional<bool> software;
    QByteArray key;
    bool glKeptOut = false;   // the window system's GL integration is off for this start
};

// Before the application object. A software path known this early keeps every GL driver
// out of the process on X11: the window system's GL integration is off while the
// application object is made (the web engine would otherwise make a GL context at once).
Early decideEarly(const QString& memoryFile = defaultMemoryFile());

// Decides once, after the application object and before the first window; returns true
// for the software path. VELMORIA_RENDER=gl or =software overrides the driver's name; a
// set-up not known yet is asked by a GL context and remembered under its key.
bool choose(const Early& early = {}, const QString& memoryFile = defaultMemoryFile());

// The decision, for every part of the process (the media component reads it too).
inline bool software()
{
    return QCoreApplication::instance() && QCoreApplication::instance()->property(kProperty).toBool();
}

}
