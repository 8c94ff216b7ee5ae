// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/VideoWidget.h"
#include "platform/linux/mediaplayer/VideoGlSurface.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <mpv/client.h>
#include <mpv/render.h>

#include <new>

namespace {

// The core's software renderer is fastest with rows and start on 64 bytes.
constexpr std::size_t kAlign = 64;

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

void VideoWidget::FreeAligned::operator()(unsigned char* p) const
{
    ::operator delete[](p, std::align_val_t(kAlign));
}

VideoWidget::VideoWidget(mpv_handle* mpv, QWidget* parent, bool software)
    : QWidget(parent), m_mpv(mpv)
{
    setObjectName(QStringLiteral("video"));
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (software) {
        startSoftwareRenderer();
        return;
    }
    m_gl = new VideoGlSurface(mpv, this);
    m_gl->setGeometry(rect());
    connect(m_gl, &VideoGlSurface::rendererFailed, this, &VideoWidget::rendererFailed);
    connect(m_gl, &VideoGlSurface::rendererReady, this, &VideoWidget::rendererReady);
}

VideoWidget::~VideoWidget()
{
    if (m_software) mpv_render_context_free(m_software);
}

void VideoWidget::startSoftwareRenderer()
{
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (!m_mpv || mpv_render_context_create(&m_software, m_mpv, params) < 0) {
        m_software = nullptr;
        // Told once the control is connected, as the GL surface tells it.
        QMetaObject::invokeMethod(this, &VideoWidget::rendererFailed, Qt::QueuedConnection);
        return;
    }
    mpv_render_context_set_update_callback(m_software, &VideoWidget::onSoftwareUpdate, this);
    QMetaObject::invokeMethod(this, &VideoWidget::rendererReady, Qt::QueuedConnection);
}

bool VideoWidget::hasRenderer() const
{
    return m_gl ? m_gl->hasRenderer() : m_software != nullptr;
}

void VideoWidget::onSoftwareUpdate(void* self)
{
    // Called on a player thread: only hand the request over to the UI thread.
    auto* w = static_cast<VideoWidget*>(self);
    QMetaObject::invokeMethod(w, [w] { w->update(); }, Qt::QueuedConnection);
}

bool VideoWidget::paintSoftwareFrame()
{
    // Without a configured video output (stopped, or a radio stream) the core would
    // leave the last picture standing.
    int configured = 0;
    if (!m_software || mpv_get_property(m_mpv, "vo-configured", MPV_FORMAT_FLAG, &configured) < 0 || !configured)
        return false;
    const qreal dpr = devicePixelRatioF();
    const QSize size(qMax(1, static_cast<int>(width() * dpr)), qMax(1, static_cast<int>(height() * dpr)));
    if (size != m_frameSize || !m_frame) {
        m_stride = (static_cast<std::size_t>(size.width()) * 4 + kAlign - 1) / kAlign * kAlign;
        m_frame.reset(static_cast<unsigned char*>(
            ::operator new[](m_stride * static_cast<std::size_t>(size.height()), std::align_val_t(kAlign))));
        m_frameSize = size;
    }
    int sizeParam[2] = {size.width(), size.height()};
    char format[] = "rgb0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, sizeParam},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &m_stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_frame.get()},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(m_software, params) < 0) return false;
    QImage frame(m_frame.get(), size.width(), size.height(), static_cast<qsizetype>(m_stride), QImage::Format_RGBX8888);
    frame.setDevicePixelRatio(dpr);
    QPainter(this).drawImage(QPoint(0, 0), frame);
    return true;
}

void VideoWidget::paintEvent(QPaintEvent*)
{
    if (m_gl) return;   // the surface covers every pixel
    try {
        if (!paintSoftwareFrame()) QPainter(this).fillRect(rect(), Qt::black);
    } catch (...) {
        QPainter(this).fillRect(rect(), Qt::black);
    }
}

void VideoWidget::resizeEvent(QResizeEvent* event)
{
    if (m_gl) m_gl->setGeometry(rect());
    QWidget::resizeEvent(event);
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
        QWidget::keyPressEvent(event);
}

void VideoWidget::blank()
{
    update();
    if (m_gl) m_gl->update();
}
