// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/VideoArea.h"

#include "platform/linux/mediaplayer/VideoWidget.h"

#include <QEvent>
#include <QPalette>
#include <QVBoxLayout>

VideoArea::VideoArea(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    m_pointerIdle.setSingleShot(true);
    m_pointerIdle.setInterval(pointerIdleMs);
    connect(&m_pointerIdle, &QTimer::timeout, this, [this] {
        if (m_fullScreen && m_video) m_video->setCursor(Qt::BlankCursor);
    });
}

VideoArea::~VideoArea()
{
    // In full screen the video is a window of its own and not our child.
    if (m_video && m_video->parentWidget() != this)
        delete m_video.data();
}

VideoWidget* VideoArea::video() const { return qobject_cast<VideoWidget*>(m_video.data()); }

void VideoArea::setVideo(VideoWidget* video)
{
    m_video = video;
    if (video) {
        m_layout->addWidget(video);
        video->installEventFilter(this);
    }
}

bool VideoArea::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop closed the full-screen window: leave full screen as Esc does, once the
    // window's own close handling is over, so the video comes back into the area.
    if (watched == m_video && m_fullScreen && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, [this] { setFullScreen(false); }, Qt::QueuedConnection);
    if (watched == m_video && m_fullScreen &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress))
        showPointer();
    return QWidget::eventFilter(watched, event);
}

void VideoArea::showPointer()
{
    m_video->unsetCursor();
    m_pointerIdle.start();
}

void VideoArea::setFullScreen(bool on)
{
    if (on == m_fullScreen || !m_video)
        return;
    m_fullScreen = on;
    if (on) {
        m_layout->removeWidget(m_video);
        const QString title = window() ? window()->windowTitle() : QString();
        m_video->setParent(nullptr);
        m_video->setWindowTitle(title);
        m_video->showFullScreen();
        m_video->activateWindow();
        m_video->setFocus();
        showPointer();
    } else {
        m_pointerIdle.stop();
        m_video->unsetCursor();
        m_video->showNormal();
        m_video->setParent(this);
        m_layout->addWidget(m_video);
        m_video->show();
    }
}
