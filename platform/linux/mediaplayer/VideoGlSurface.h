// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QOpenGLWidget>

struct mpv_handle;
struct mpv_render_context;

// The picture through the core's OpenGL render API: the path where there is a GPU. It
// fills the video widget and leaves the mouse and keys to it.
class VideoGlSurface : public QOpenGLWidget {
    Q_OBJECT
public:
    VideoGlSurface(mpv_handle* mpv, QWidget* parent);
    ~VideoGlSurface() override;

    bool hasRenderer() const { return m_render != nullptr; }

signals:
    void rendererFailed();
    void rendererReady();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseRenderer();
    void clearToBlack();
    static void onRenderUpdate(void* self);

    mpv_handle* m_mpv;
    mpv_render_context* m_render = nullptr;
    QMetaObject::Connection m_contextGone;
};
