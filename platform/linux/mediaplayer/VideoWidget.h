// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QOpenGLWidget>

struct mpv_handle;
struct mpv_render_context;

// Draws the player core's video through its render API and reports the mouse.
class VideoWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    VideoWidget(mpv_handle* mpv, QWidget* parent);
    ~VideoWidget() override;

    bool hasRenderer() const { return m_render != nullptr; }
    // Draws again: black while the core has no video output, so a radio stream after a
    // TV channel does not keep the channel's last picture.
    void blank();

signals:
    // Positions in 1/1440 inch; buttons 1 left, 2 right, 4 middle; shift 1, ctrl 2, alt 4.
    void mouseMoved(int button, int shift, double x, double y);
    void mouseReleased(int button, int shift, double x, double y);
    void escapePressed();
    void rendererFailed();
    void rendererReady();       // a drawing surface is (again) there for the picture

protected:
    void initializeGL() override;
    void paintGL() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void releaseRenderer();
    void clearToBlack();
    static void onRenderUpdate(void* self);
    double toTwipsX(double px) const;
    double toTwipsY(double px) const;

    mpv_handle* m_mpv;
    mpv_render_context* m_render = nullptr;
    QMetaObject::Connection m_contextGone;
};
