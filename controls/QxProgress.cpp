// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/QxProgress.h"

#include <tuple>

#include <QAccessible>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <cmath>

#include "controls/Blit.h"
#include "controls/PropertyBag.h"
#include "common/RoundHalfEven.h"

namespace {

constexpr OleColor kNewBackColour = 0x00FFFFFF;
constexpr OleColor kHolderBackground = 0x8000000F;   // button face

QImage asRgb32(const QPixmap& p)
{
    return p.isNull() ? QImage() : p.toImage().convertToFormat(QImage::Format_RGB32);
}

int R(double x) { return RoundToInt32(x); }

void showWarningBox(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

QxProgress::QxProgress(QWidget* parent) : QWidget(parent), m_warn(showWarningBox)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    Relayout();
}

std::int32_t QxProgress::HeadWidth() const { return RoundToInt32(m_headWidth); }
std::int32_t QxProgress::ImageRepStep() const { return RoundToInt32(m_imageRepStep); }

void QxProgress::warn(const QString& text)
{
    const QString title = m_title.isEmpty() ? QCoreApplication::applicationName() : m_title;
    if (m_warn) m_warn(this, title, text);
}

bool QxProgress::CheckRange(const QString& name, std::int32_t& newValue)
{
    if (name == QLatin1String("Min")) {
        if (newValue < m_max) return true;
        if (m_errorsOn) warn(QStringLiteral("The Minimum Value Must Be Less Then The Maximum Value."));
        return false;
    }
    if (name == QLatin1String("Max")) {
        if (newValue > m_min) return true;
        if (m_errorsOn) warn(QStringLiteral("The Maximum Value Must Be More Then The Minimum Value."));
        return false;
    }
    if (newValue > m_max) {
        newValue = m_max;
        if (m_errorsOn) warn(QStringLiteral("Value Is Higher Then Maximum Boundry."));
    }
    if (newValue < m_min) {
        newValue = m_min;
        if (m_errorsOn) warn(QStringLiteral("Value Is Lower Then Minimum Boundry."));
    }
    return true;
}

void QxProgress::setMin(std::int32_t vNewValue)
{
    if (!CheckRange(QStringLiteral("Min"), vNewValue)) return;
    const auto before = std::tuple(m_min, m_max, m_value);
    m_min = vNewValue;
    emit propertyChanged(QStringLiteral("Min"));
    if (m_value < m_min) {
        m_value = m_min;
        emit propertyChanged(QStringLiteral("Value"));
    }
    relayoutIfChanged(before);
}

void QxProgress::setMax(std::int32_t vNewValue)
{
    if (!CheckRange(QStringLiteral("Max"), vNewValue)) return;
    const auto before = std::tuple(m_min, m_max, m_value);
    m_max = vNewValue;
    emit propertyChanged(QStringLiteral("Max"));
    if (m_value > m_max) {
        m_value = m_max;
        emit propertyChanged(QStringLiteral("Value"));
    }
    relayoutIfChanged(before);
}

void QxProgress::setValue(std::int32_t vNewValue)
{
    CheckRange(QStringLiteral("Value"), vNewValue);
    const auto before = std::tuple(m_min, m_max, m_value);
    m_value = vNewValue;
    emit propertyChanged(QStringLiteral("Value"));
    relayoutIfChanged(before);
    if (m_value != m_announcedValue) {
        m_announcedValue = m_value;
        QAccessibleValueChangeEvent changed(this, m_value);
        QAccessible::updateAccessibility(&changed);
    }
}

void QxProgress::setErrorsOn(bool vNewValue)
{
    m_errorsOn = vNewValue;
    emit propertyChanged(QStringLiteral("ErrorsOn"));
}

void QxProgress::setBackColour(OleColor vNewValue)
{
    m_backColour = vNewValue;
    emit propertyChanged(QStringLiteral("BackColour"));
    Relayout();
}

void QxProgress::setLeadMarker(bool vNewValue)
{
    m_leadMarker = vNewValue;
    emit propertyChanged(QStringLiteral("LeadMarker"));
    Relayout();
}

void QxProgress::setHeadWidth(float vNewValue)
{
    if (m_errorsOn && vNewValue < 0) {
        warn(QStringLiteral("Header Width Minimum Value Must Be Higher Then -1."));
        return;
    }
    m_headWidth = vNewValue;
    emit propertyChanged(QStringLiteral("HeadWidth"));
    Relayout();
}

void QxProgress::setImageRepStep(float vNewValue)
{
    if (m_errorsOn && vNewValue <= 0) {
        warn(QStringLiteral("ImageRepStep Value Must Be Higher Then 0."));
        return;
    }
    m_imageRepStep = vNewValue;
    emit propertyChanged(QStringLiteral("ImageRepStep"));
    Relayout();
}

void QxProgress::setAppearance(bool vNewValue)
{
    m_appearance = vNewValue;
    emit propertyChanged(QStringLiteral("Appearance"));
    Relayout();
}

void QxProgress::setBackPicture(const QPixmap& vNewValue)
{
    m_backPicture = vNewValue;
    m_backImg = asRgb32(vNewValue);
    emit propertyChanged(QStringLiteral("BackPicture"));
    Relayout();
}

void QxProgress::setProgressPicture(const QPixmap& vNewValue)
{
    m_progressPicture = vNewValue;
    emit propertyChanged(QStringLiteral("ProgressPicture"));
    Relayout();
}

void QxProgress::InitProperties()
{
    m_min = 0;
    m_max = 100;
    m_value = 0;
    m_errorsOn = true;
    m_backColour = kNewBackColour;
    m_leadMarker = false;
    m_headWidth = 0.0f;
    m_imageRepStep = 1.0f;
    m_appearance = true;
    m_backPicture = QPixmap();
    m_backImg = QImage();
    m_progressPicture = QPixmap();
}

void QxProgress::ReadProperties(const PropertyBag& bag)
{
    m_progressPicture = bag.readPicture(QStringLiteral("ProgressPicture"));
    m_backPicture = bag.readPicture(QStringLiteral("BackPicture"));
    m_backImg = asRgb32(m_backPicture);
    m_min = bag.readInt(QStringLiteral("Min"), 0);
    m_max = bag.readInt(QStringLiteral("Max"), 100);
    m_value = bag.readInt(QStringLiteral("Value"), 0);
    m_errorsOn = bag.readBool(QStringLiteral("ErrorsOn"), true);
    m_backColour = bag.readColor(QStringLiteral("BackColour"), 0);
    m_leadMarker = bag.readBool(QStringLiteral("LeadMarker"), false);
    m_headWidth = bag.readFloat(QStringLiteral("HeadWidth"), 0.0f);
    m_imageRepStep = bag.readFloat(QStringLiteral("ImageRepStep"), 1.0f);
    m_appearance = bag.readBool(QStringLiteral("Appearance"), true);
    Relayout();
}

void QxProgress::WriteProperties(PropertyBag& bag) const
{
    bag.writePicture(QStringLiteral("ProgressPicture"), m_progressPicture);
    bag.writeInt(QStringLiteral("Min"), m_min, 0);
    bag.writeInt(QStringLiteral("Max"), m_max, 100);
    // Against the default the reader uses, so that every value comes back as saved.
    bag.writeInt(QStringLiteral("Value"), m_value, 0);
    bag.writeBool(QStringLiteral("ErrorsOn"), m_errorsOn, true);
    bag.writeColor(QStringLiteral("BackColour"), m_backColour, 0);
    bag.writeBool(QStringLiteral("LeadMarker"), m_leadMarker, false);
    bag.writeFloat(QStringLiteral("HeadWidth"), m_headWidth, 0.0f);
    bag.writeFloat(QStringLiteral("ImageRepStep"), m_imageRepStep, 1.0f);
    bag.writeBool(QStringLiteral("Appearance"), m_appearance, true);
    bag.writePicture(QStringLiteral("BackPicture"), m_backPicture);
}

QRect QxProgress::innerRect() const
{
    const int outerH = m_progImgSize.height() + 2 * m_border;
    return QRect(m_border, m_border, std::max(0, width() - 2 * m_border), std::max(0, outerH - 2 * m_border));
}

double QxProgress::headWidthForDrawing() const
{
    // A negative head (accepted without ErrorsOn) draws no head and widens nothing.
    return m_headWidth > 0 ? double(m_headWidth) : 0.0;
}

// The host sets Min, Max and Value twenty times a second, mostly to what they already
// are: the bar is drawn again only when one of them changed, and Change comes either way.
void QxProgress::relayoutIfChanged(const std::tuple<std::int32_t, std::int32_t, std::int32_t>& before)
{
    if (before == std::tuple(m_min, m_max, m_value)) {
        emit Change();
        return;
    }
    Relayout();
}

void QxProgress::Relayout()
{
    // The holder takes the picture's size; without a picture it keeps its size and
    // shows its own background. Converted only when the picture changed.
    const qint64 key = m_progressPicture.isNull() ? 0 : m_progressPicture.cacheKey();
    if (key != m_progImgKey || (key == 0 && m_progImg.size() != m_progImgSize)) {
        if (key != 0) {
            m_progImg = asRgb32(m_progressPicture);
            m_progImgSize = m_progImg.size();
        } else {
            m_progImg = QImage(m_progImgSize, QImage::Format_RGB32);
            m_progImg.fill(OleColors::toRgb(kHolderBackground));
        }
        m_progImgKey = key;
    }
    m_border = m_appearance ? 2 : 0;
    const int outerH = m_progImgSize.height() + 2 * m_border;
    if (minimumHeight() != outerH || maximumHeight() != outerH) {
        m_inLayout = true;
        setFixedHeight(outerH);
        m_inLayout = false;
    }
    m_laidOutSize = size();
    // Drawing the bar asks for a repaint when what it shows changed.
    BuildCanvas();
}

void QxProgress::BuildCanvas()
{
    if (m_imageRepStep == 0.0f) return;
    const double head = headWidthForDrawing();
    const int canvasW = std::max(0, R(width() + head));
    const int canvasH = m_progImgSize.height();
    const int innerH = R(innerRect().height());
    const CanvasInputs inputs{m_progImgKey, m_progImg.size(), QSize(canvasW, canvasH), innerH, m_imageRepStep, head,
                              OleColors::toRgb(OleColors::kWindow), OleColors::toRgb(kHolderBackground)};
    // The timer of the main window sets Min, Max and Value many times a second; the
    // strip of slices only changes when the picture, the sizes, the step or the head do.
    if (inputs == m_canvasInputs && m_canvas.size() == inputs.canvasSize) {
        DrawBar();
        return;
    }
    m_canvasInputs = inputs;
    m_canvas = QImage(canvasW, canvasH, QImage::Format_RGB32);
    m_canvas.fill(inputs.background);
    const double step = m_imageRepStep;
    const int sliceW = R(step);
    // Slices of no width copy nothing; skipping them also keeps a tiny step from
    // looping for ever.
    if (sliceW > 0) {
        for (double c = 0; c <= canvasW; c += step)
            blit(m_canvas, QPoint(R(c), 0), m_progImg, QRect(1, 0, sliceW, innerH));
    }
    const int headW = R(head);
    if (headW > 0)
        blit(m_canvas, QPoint(R(canvasW - head), 0), m_progImg,
             QRect(R(m_progImg.width() - head), 0, headW, innerH));
    DrawBar();
}

void QxProgress::DrawBar()
{
    const double D = double(m_max) - double(m_min);
    const QRect inner = innerRect();
    if (m_bar.size() != inner.size()) m_bar = QImage(inner.size(), QImage::Format_RGB32);
    m_bar.fill(OleColors::toRgb(m_backColour));
    if (!m_backImg.isNull()) blit(m_bar, QPoint(0, 0), m_backImg, m_backImg.rect());
    // A saved form may hold Max not above Min: then there is no fill to draw.
    if (D > 0) {
        double p = (double(m_value) - double(m_min)) / D;
        p = p * 100;
        double fw = inner.width() / 100.0;
        fw = fw * p;
        const int f = static_cast<int>(std::clamp(std::floor(fw), -1e9, 1e9));
        if (f > 0) blit(m_bar, QPoint(0, 0), m_canvas, QRect(0, 0, f, inner.height()));
        const double head = headWidthForDrawing();
        const int headW = R(head);
        if (m_leadMarker && headW > 0)
            blit(m_bar, QPoint(f, 0), m_canvas, QRect(R(m_canvas.width() - head), 0, headW, inner.height()));
    }
    // The host sets Min, Max and Value twenty times a second, mostly to what is already
    // shown; a repaint of an unchanged bar would cost the whole window a redraw.
    if (m_bar != m_shownBar || m_backColour != m_shownBack || m_border != m_shownBorder) {
        m_shownBar = m_bar;
        m_shownBack = m_backColour;
        m_shownBorder = m_border;
        update();
    }
    emit Change();
}

void QxProgress::resizeEvent(QResizeEvent*)
{
    if (m_inLayout || size() == m_laidOutSize) return;
    Relayout();
}

void QxProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inner = innerRect();
    p.fillRect(rect(), QColor::fromRgb(OleColors::toRgb(m_backColour)));
    if (!m_bar.isNull()) p.drawImage(inner.topLeft(), m_bar);
    if (m_border == 0) return;
    // Sunken edge: shadow and dark shadow above and left, highlight and light below and right.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QColor shadow = QColor::fromRgb(OleColors::toRgb(0x80000010u));
    const QColor highlight = QColor::fromRgb(OleColors::toRgb(0x80000014u));
    const QColor darkShadow = QColor::fromRgb(OleColors::toRgb(0x80000015u));
    const QColor light = QColor::fromRgb(OleColors::toRgb(0x80000016u));
    p.setPen(shadow);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(highlight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect i = r.adjusted(1, 1, -1, -1);
    p.setPen(darkShadow);
    p.drawLine(i.topLeft(), i.topRight());
    p.drawLine(i.topLeft(), i.bottomLeft());
    p.setPen(light);
    p.drawLine(i.bottomLeft(), i.bottomRight());
    p.drawLine(i.topRight(), i.bottomRight());
}
