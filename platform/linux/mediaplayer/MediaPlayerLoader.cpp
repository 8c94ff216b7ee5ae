// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/MediaPlayerLoader.h"

#include "platform/linux/mediaplayer/MediaPlayerAbi.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

MediaPlayerLoader::MediaPlayerLoader(const QString& componentsFolder, IRegistry* registry)
    : m_registry(registry),
      m_path(QDir(componentsFolder.isEmpty() ? QStringLiteral(".") : componentsFolder)
                 .filePath(QStringLiteral("mediaplayer.so")))
{
}

MediaPlayerLoader::~MediaPlayerLoader()
{
    if (m_pending.valid())
        m_pending.wait();
}

void MediaPlayerLoader::preload()
{
    if (m_tried || m_pending.valid())
        return;
    m_tried = true;
    try {
        m_pending = std::async(std::launch::async, [this] { return loadNow(); });
    } catch (...) {
        m_tried = false;   // no thread to be had: the first use loads it
    }
}

bool MediaPlayerLoader::load()
{
    if (m_pending.valid())
        return m_pending.get();
    if (m_tried)
        return m_handle != nullptr;
    m_tried = true;
    return loadNow();
}

bool MediaPlayerLoader::loadNow()
{
    try {
        if (!QFileInfo(m_path).isFile())
            return false;
        void* handle = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            dlerror();   // the reason is not for the user: the caller reports "not supported"
            return false;
        }
        auto api = reinterpret_cast<VelmoriaMediaPlayerApiFn>(dlsym(handle, VELMORIA_MEDIAPLAYER_API_SYMBOL));
        void* create = dlsym(handle, VELMORIA_MEDIAPLAYER_CREATE_SYMBOL);
        void* version = dlsym(handle, VELMORIA_MEDIAPLAYER_VERSION_SYMBOL);
        dlerror();
        if (!api || !create || !version || api() != VELMORIA_MEDIAPLAYER_API) {
            dlclose(handle);
            return false;
        }
        m_handle = handle;
        m_create = create;
        m_version = version;
        return true;
    } catch (...) {
        return false;
    }
}

bool MediaPlayerLoader::isLoaded()
{
    return load();
}

IMediaPlayer* MediaPlayerLoader::create(QWidget* parent)
{
    if (!load())
        return nullptr;
    try {
        return reinterpret_cast<VelmoriaMediaPlayerCreateFn>(m_create)(parent, m_registry);
    } catch (...) {
        return nullptr;
    }
}

QString MediaPlayerLoader::versionInfo()
{
    if (!load())
        return QStringLiteral("0");
    const char* text = reinterpret_cast<VelmoriaMediaPlayerVersionFn>(m_version)();
    return text && *text ? QString::fromLatin1(text) : QStringLiteral("0");
}
