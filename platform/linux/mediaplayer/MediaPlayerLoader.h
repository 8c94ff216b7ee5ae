// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IMediaPlayer.h"

#include <QString>

#include <future>

class IRegistry;

// Loads the media player component "mediaplayer.so" from the components folder at run
// time. A missing or unusable component (or libmpv) is never an error the user sees:
// create() then returns nullptr and versionInfo() is "0".
class MediaPlayerLoader : public IMediaPlayerFactory {
public:
    // The controls it creates take the user's proxy setting from registry (none: direct).
    explicit MediaPlayerLoader(const QString& componentsFolder, IRegistry* registry = nullptr);
    ~MediaPlayerLoader() override;   // the library stays loaded: its objects may outlive us

    // Starts linking the component (and libmpv with its many libraries, a good part of
    // start-up) on a thread of its own, while the program goes on; the first use waits.
    void preload();

    IMediaPlayer* create(QWidget* parent) override;
    bool isLoaded();
    QString versionInfo() override;
    QString libraryPath() const { return m_path; }

private:
    bool load();
    bool loadNow();

    IRegistry* m_registry;
    QString m_path;
    bool m_tried = false;
    void* m_handle = nullptr;
    void* m_create = nullptr;
    void* m_version = nullptr;
    std::future<bool> m_pending;
};
