#pragma once
#include "platform/IMediaPlayer.h"

#include <QString>

class IRegistry;

// Loads the media player component "mediaplayer.so" from the components folder at run
// time. A missing or unusable component (or libmpv) is never an error the user sees:
// create() then returns nullptr and versionInfo() is "0".
class MediaPlayerLoader : public IMediaPlayerFactory {
public:
    // The controls it creates take the user's proxy setting from registry (none: direct).
    explicit MediaPlayerLoader(const QString& componentsFolder, IRegistry* registry = nullptr);
    ~MediaPlayerLoader() override;   // the library stays loaded: its objects may outlive us

    IMediaPlayer* create(QWidget* parent) override;
    bool isLoaded();
    QString versionInfo() override;
    QString libraryPath() const { return m_path; }

private:
    bool load();

    IRegistry* m_registry;
    QString m_path;
    bool m_tried = false;
    void* m_handle = nullptr;
    void* m_create = nullptr;
    void* m_version = nullptr;
};
