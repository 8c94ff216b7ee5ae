// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;
class VideoWidget;

// The control's place in the window: a black area that holds the video and lends it
// to a full-screen window and takes it back.
class VideoArea : public QWidget {
    Q_OBJECT
public:
    explicit VideoArea(QWidget* parent);
    ~VideoArea() override;

    void setVideo(VideoWidget* video);
    VideoWidget* video() const;
    bool isFullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);

    // In full screen the pointer hides after this long without a move, as players do.
    static constexpr int pointerIdleMs = 3000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPointer();

    QVBoxLayout* m_layout;
    // Held as a plain widget: its last events (hide, close) reach the filter from the
    // base's destructor, when it is no longer a VideoWidget and may not be cast to one.
    QPointer<QWidget> m_video;
    bool m_fullScreen = false;
    QTimer m_pointerIdle;
};
