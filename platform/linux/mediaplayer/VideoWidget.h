// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

#include <cstddef>
#include <memory>

struct mpv_handle;
struct mpv_render_context;
class VideoGlSurface;

// The picture of the player core and the mouse over it. With a GPU the core draws
// through OpenGL into a surface that fills this widget; on a software rasteriser it
// draws into memory through its software renderer and this widget paints that, so the
// window is not composed through GL for it.
class VideoWidget : public QWidget {
    Q_OBJECT
public:
    VideoWidget(mpv_handle* mpv, QWidget* parent, bool software);
    ~VideoWidget() override;

    bool hasRenderer() const;
    bool isSoftware() const { return m_gl == nullptr; }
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
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct FreeAligned {
        void operator()(unsigned char* p) const;
    };
    void startSoftwareRenderer();
    bool paintSoftwareFrame();
    static void onSoftwareUpdate(void* self);
    double toTwipsX(double px) const;
    double toTwipsY(double px) const;

    mpv_handle* m_mpv;
    VideoGlSurface* m_gl = nullptr;
    mpv_render_context* m_software = nullptr;
    // The software frame: rows aligned as the core renders fastest.
    std::unique_ptr<unsigned char, FreeAligned> m_frame;
    QSize m_frameSize;
    std::size_t m_stride = 0;
};
