// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <tuple>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "controls/OleColor.h"

class PropertyBag;

// A horizontal progress bar whose fill repeats narrow slices of a progress picture,
// with an optional head (the picture's last HeadWidth columns) at the front of the fill.
//
// Getters carry the property name (Value()), setters set + name (setValue()).
// Bad settings are refused or corrected whatever ErrorsOn says; with ErrorsOn a
// modal warning box says so. Warnings go through a sink that tests may replace.
class QxProgress : public QWidget {
    Q_OBJECT
public:
    // Shows one warning and returns when the user has closed it.
    using WarningSink = std::function<void(QWidget* owner, const QString& title, const QString& text)>;

    explicit QxProgress(QWidget* parent = nullptr);

    std::int32_t Min() const { return m_min; }
    void setMin(std::int32_t vNewValue);
    std::int32_t Max() const { return m_max; }
    void setMax(std::int32_t vNewValue);
    std::int32_t Value() const { return m_value; }
    void setValue(std::int32_t vNewValue);
    bool ErrorsOn() const { return m_errorsOn; }
    void setErrorsOn(bool vNewValue);
    OleColor BackColour() const { return m_backColour; }
    void setBackColour(OleColor vNewValue);
    bool LeadMarker() const { return m_leadMarker; }
    void setLeadMarker(bool vNewValue);
    std::int32_t HeadWidth() const;
    void setHeadWidth(float vNewValue);
    std::int32_t ImageRepStep() const;
    void setImageRepStep(float vNewValue);
    bool Appearance() const { return m_appearance; }
    void setAppearance(bool vNewValue);
    QPixmap BackPicture() const { return m_backPicture; }
    void setBackPicture(const QPixmap& vNewValue);
    QPixmap ProgressPicture() const { return m_progressPicture; }
    void setProgressPicture(const QPixmap& vNewValue);

    // First placement in a designer: the starting values, no drawing.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // The default sink shows a QMessageBox titled with the program's title.
    void setWarningSink(WarningSink sink) { m_warn = std::move(sink); }
    // The program's title; empty means the application name.
    void setTitle(const QString& title) { m_title = title; }

    // The bar's inside as last drawn, and the prepared strip of slices.
    const QImage& barImage() const { return m_bar; }
    const QImage& canvasImage() const { return m_canvas; }
    QRect innerRect() const;

signals:
    void Change();
    void propertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CheckRange(const QString& name, std::int32_t& newValue);
    void warn(const QString& text);
    void relayoutIfChanged(const std::tuple<std::int32_t, std::int32_t, std::int32_t>& before);
    void Relayout();
    void BuildCanvas();
    void DrawBar();
    double headWidthForDrawing() const;

    std::int32_t m_min = 0;
    std::int32_t m_max = 0;
    std::int32_t m_value = 0;
    bool m_errorsOn = false;
    OleColor m_backColour = 0;
    bool m_leadMarker = false;
    float m_headWidth = 0.0f;
    float m_imageRepStep = 0.0f;
    bool m_appearance = false;
    QPixmap m_backPicture;
    QPixmap m_progressPicture;

    QImage m_progImg;       // the progress picture as drawn from
    QSize m_progImgSize{0, 0};   // keeps its size when the picture is removed
    QImage m_backImg;
    int m_border = 0;
    QImage m_canvas;
    // What the canvas was last built from: an equal key means equal pixels.
    struct CanvasInputs {
        qint64 picture = -1;
        QSize pictureSize;
        QSize canvasSize;
        int innerHeight = 0;
        float step = 0.0f;
        double head = 0.0;
        QRgb background = 0;
        QRgb holder = 0;
        bool operator==(const CanvasInputs&) const = default;
    };
    CanvasInputs m_canvasInputs;
    qint64 m_progImgKey = -1;
    QImage m_bar;
    // What the last repaint was asked to show.
    QImage m_shownBar;
    OleColor m_shownBack = 0;
    int m_shownBorder = -1;
    bool m_inLayout = false;
    QSize m_laidOutSize;
    std::int32_t m_announcedValue = 0;

    WarningSink m_warn;
    QString m_title;
};
