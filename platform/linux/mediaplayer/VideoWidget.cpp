// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/VideoWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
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

int buttonsOf(Qt::MouseButtons b)
{
    int v = 0;
    if (b & Qt::LeftButton) v |= 1;
    if (b & Qt::RightButton) v |= 2;
    if (b & Qt::MiddleButton) v |= 4;
    return v;
}

int shiftOf(Qt::KeyboardModifiers m)
{
    int v = 0;
    if (m & Qt::ShiftModifier) v |= 1;
    if (m & Qt::ControlModifier) v |= 2;
    if (m & Qt::AltModifier) v |= 4;
    return v;
}

} // namespace

VideoWidget::VideoWidget(mpv_handle* mpv, QWidget* parent)
    : QOpenGLWidget(parent), m_mpv(mpv)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

VideoWidget::~VideoWidget()
{
    disconnect(m_contextGone);
    if (m_render) {
        makeCurrent();
        releaseRenderer();
        doneCurrent();
    }
}

void VideoWidget::initializeGL()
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
        mpv_render_context_set_update_callback(m_render, &VideoWidget::onRenderUpdate, this);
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

void VideoWidget::releaseRenderer()
{
    if (!m_render)
        return;
    mpv_render_context_free(m_render);
    m_render = nullptr;
}

void VideoWidget::paintGL()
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

void VideoWidget::clearToBlack()
{
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
}

void VideoWidget::onRenderUpdate(void* self)
{
    // Called on a player thread: only hand the request over to the UI thread.
    auto* w = static_cast<VideoWidget*>(self);
    QMetaObject::invokeMethod(w, [w] { w->update(); }, Qt::QueuedConnection);
}

double VideoWidget::toTwipsX(double px) const
{
    const int dpi = logicalDpiX();
    return px * 1440.0 / (dpi > 0 ? dpi : 96);
}

double VideoWidget::toTwipsY(double px) const
{
    const int dpi = logicalDpiY();
    return px * 1440.0 / (dpi > 0 ? dpi : 96);
}

void VideoWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    emit mouseMoved(buttonsOf(event->buttons()), shiftOf(event->modifiers()),
                    toTwipsX(p.x()), toTwipsY(p.y()));
}

void VideoWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    emit mouseReleased(buttonsOf(event->button()), shiftOf(event->modifiers()),
                       toTwipsX(p.x()), toTwipsY(p.y()));
}

void VideoWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        emit escapePressed();
    else
        QOpenGLWidget::keyPressEvent(event);
}

void VideoWidget::blank()
{
    update();
}
