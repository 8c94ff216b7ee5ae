#include "platform/linux/mediaplayer/VideoArea.h"

#include "platform/linux/mediaplayer/VideoWidget.h"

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
}

VideoArea::~VideoArea()
{
    // In full screen the video is a window of its own and not our child.
    if (m_video && m_video->parentWidget() != this)
        delete m_video.data();
}

void VideoArea::setVideo(VideoWidget* video)
{
    m_video = video;
    if (video)
        m_layout->addWidget(video);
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
    } else {
        m_video->showNormal();
        m_video->setParent(this);
        m_layout->addWidget(m_video);
        m_video->show();
    }
}
