// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/VideoGlSurface.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace {

void* getProcAddress(void*, const char* name)
{
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return nullptr;
    return reinterpret_cast<void*>(ctx->getProcAddress(QByteArray(name)));
}

} // namespace

VideoGlSurface::VideoGlSurface(mpv_handle* mpv, QWidget* parent)
    : QOpenGLWidget(parent), m_mpv(mpv)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

VideoGlSurface::~VideoGlSurface()
{
    disconnect(m_contextGone);
    if (m_render) {
        makeCurrent();
        releaseRenderer();
        doneCurrent();
    }
}

void VideoGlSurface::initializeGL()
{
    try {
        if (m_render)
            return;
        mpv_opengl_init_params gl{};
        gl.get_proc_address = getProcAddress;
        gl.get_proc_address_ctx = nullptr;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (!m_mpv || mpv_render_context_create(&m_render, m_mpv, params) < 0) {
            m_render = nullptr;
            emit rendererFailed();
            return;
        }
        mpv_render_context_set_update_callback(m_render, &VideoGlSurface::onRenderUpdate, this);
        // The context goes away when the widget moves to another top-level window
        // (full screen and back); the renderer must go before it.
        disconnect(m_contextGone);
        m_contextGone = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            if (!m_render)
                return;
            makeCurrent();
            releaseRenderer();
            doneCurrent();
        }, Qt::DirectConnection);
        emit rendererReady();
    } catch (...) {
    }
}

void VideoGlSurface::releaseRenderer()
{
    if (!m_render)
        return;
    mpv_render_context_free(m_render);
    m_render = nullptr;
}

void VideoGlSurface::paintGL()
{
    try {
        // Without a configured video output (stopped, or a radio stream) the core would
        // leave the last picture standing.
        int configured = 0;
        if (!m_render || mpv_get_property(m_mpv, "vo-configured", MPV_FORMAT_FLAG, &configured) < 0 || !configured) {
            clearToBlack();
            return;
        }
        const qreal dpr = devicePixelRatioF();
        mpv_opengl_fbo fbo{};
        fbo.fbo = static_cast<int>(defaultFramebufferObject());
        fbo.w = static_cast<int>(width() * dpr);
        fbo.h = static_cast<int>(height() * dpr);
        fbo.internal_format = 0;
        int flipY = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(m_render, params) < 0)
            clearToBlack();
    } catch (...) {
    }
}

void VideoGlSurface::clearToBlack()
{
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
}

void VideoGlSurface::onRenderUpdate(void* self)
{
    // Called on a player thread: only hand the request over to the UI thread.
    auto* w = static_cast<VideoGlSurface*>(self);
    QMetaObject::invokeMethod(w, [w] { w->update(); }, Qt::QueuedConnection);
}
