// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/frmPROXY.h"

#include "player/core/AppGlobals.h"
#include "player/core/PlayerPlatform.h"
#include "controls/PropertyBag.h"
#include "controls/Twips.h"
#include "controls/imgButtonX.h"
#include "player/helpers/modICON.h"
#include "player/browser/modIE.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace {

QFont tahoma(double points, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QPixmap handPicture() { return QPixmap(QStringLiteral(":/cursors/hand.png")); }

}

frmPROXY::frmPROXY(PlayerPlatform& platform, AppGlobals& globals, QTimer& timProxy, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint),
      m_platform(platform), m_globals(globals), m_timProxy(timProxy)
{
    setObjectName(QStringLiteral("frmPROXY"));
    setModal(true);
    setFont(tahoma(8.25));
    buildLayout();
}

void frmPROXY::buildLayout()
{
    const double upp = Twips::perPixelX(this);
    const auto px = [upp](int twips) { return Twips::toWholePixels(twips, upp); };
    const auto place = [&](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(px(left), px(top), px(width), px(height));
    };
    setFixedSize(px(4335), px(2445));

    // The background carries the captions Address, Port and Enable Proxy Settings.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    const QPixmap background(QStringLiteral(":/pictures/proxy_back.png"));
    if (!background.isNull()) pal.setBrush(QPalette::Window, QBrush(background.scaled(size())));
    setPalette(pal);

    for (int i = 0; i < 2; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtProxy%1").arg(i));
        box->setFrame(false);
        box->setStyleSheet(QStringLiteral("QLineEdit { background: #000000; color: #ffffff; selection-background-color: #7e8ee9; }"
                                          "QLineEdit:disabled { color: #5f6b85; }"));
        box->installEventFilter(this);
        txtProxy[static_cast<std::size_t>(i)] = box;
    }
    place(txtProxy[0], 270, 315, 2310, 285);
    place(txtProxy[1], 3060, 315, 1005, 285);

    chkEnabled = new QCheckBox(this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkEnabled->setFont(tahoma(8.25, true));
    chkEnabled->setChecked(true);   // the design state
    place(chkEnabled, 270, 1275, 195, 195);
    connect(chkEnabled, &QCheckBox::toggled, this, [this] { chkEnabled_Click(); });

    lblEnabled = new QLabel(QStringLiteral(" Enable proxy settings for Velmoria list and WMP"), this);
    lblEnabled->setObjectName(QStringLiteral("lblEnabled"));
    lblEnabled->setTextFormat(Qt::PlainText);
    QPalette white = lblEnabled->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblEnabled->setPalette(white);
    // Sized to its text in its own font; where the stand-in font runs wider, the text
    // shrinks to the label's place rather than running off the dialog.
    place(lblEnabled, 450, 1265, 3510, 195);
    QFont small = lblEnabled->font();
    while (QFontMetrics(small).horizontalAdvance(lblEnabled->text()) > lblEnabled->width() && small.pointSizeF() > 6.0)
        small.setPointSizeF(small.pointSizeF() - 0.25);
    lblEnabled->setFont(small);
    lblEnabled->resize(std::max(lblEnabled->width(), QFontMetrics(small).horizontalAdvance(lblEnabled->text()) + 1),
                       std::max(lblEnabled->height(), QFontMetrics(small).height()));
    lblEnabled->installEventFilter(this);

    const auto button = [&](const char* up, const char* down) {
        auto* b = new imgButtonX(this);
        PropertyBag bag;
        bag.set(QStringLiteral("MousePointer"), std::int32_t(99));
        bag.set(QStringLiteral("MouseIcon"), handPicture());
        bag.set(QStringLiteral("PictureUp"), QString::fromLatin1(up));
        bag.set(QStringLiteral("PictureDown"), QString::fromLatin1(down));
        b->ReadProperties(bag);
        return b;
    };
    cmdApply = button(":/pictures/apply_up.png", ":/pictures/apply_down.png");
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    place(cmdApply, 90, 1890, 2625, 540);
    cmdClose = button(":/pictures/close_up.png", ":/pictures/close_down.png");
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    place(cmdClose, 2880, 1890, 1335, 540);
    connect(cmdApply, &imgButtonX::Click, this, [this] { cmdApply_Click(); });
    connect(cmdClose, &imgButtonX::Click, this, [this] { cmdClose_Click(); });
}

void frmPROXY::Load()
{
    setWindowTitle(QStringLiteral("Proxy..."));
    modICON::SetWindowIcons(this, m_platform.resources, QStringLiteral("AAA"), vbFalse);
    txtProxy[0]->setText(m_globals.stProxyHost);
    txtProxy[1]->setText(m_globals.stProxyPort);
    // Any other stored value leaves the design state: checked, both boxes open.
    if (m_globals.itProxyEnable == 0) chkEnabled->setChecked(false);
    else if (m_globals.itProxyEnable == 1) chkEnabled->setChecked(true);
    chkEnabled_Click();
}

void frmPROXY::chkEnabled_Click()
{
    const bool on = chkEnabled->isChecked();
    for (QLineEdit* box : txtProxy) box->setEnabled(on);
}

void frmPROXY::ToggleProxyEnabled() { chkEnabled->setChecked(!chkEnabled->isChecked()); }

void frmPROXY::cmdApply_Click()
{
    const std::int16_t enable = chkEnabled->isChecked() ? 1 : 0;
    modIE::ApplyProxy(m_platform, m_globals, txtProxy[0]->text(), txtProxy[1]->text(), enable);
    m_globals.blProxyChanged = vbTrue;
    m_timProxy.start();
    accept();
}

void frmPROXY::cmdClose_Click()
{
    m_globals.blProxyChanged = vbFalse;
    reject();
}

bool frmPROXY::Form_KeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Alt+F4 is not a way out of this dialog.
    return event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier);
}

bool frmPROXY::txtProxy_KeyDown(int index, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    txtProxy[static_cast<std::size_t>(1 - index)]->setFocus(Qt::TabFocusReason);
    return true;   // Enter never types
}

bool frmPROXY::txtProxy_KeyPress(int index, QKeyEvent* event)
{
    // Only typed characters are filtered, whatever the modifiers (Alt+A types an "a" as
    // well). Ctrl and Ctrl+Shift make commands, never characters: paste and the like pass.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
    const QString text = event->text();
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code == 8) continue;
        if (code < 32 || code == 127) return false;   // not a character the box would type
        const bool digit = code >= '0' && code <= '9';
        const bool dot = index == 0 && code == '.';
        if (!digit && !dot) return true;
    }
    return false;
}

bool frmPROXY::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 2; ++i) {
        if (watched != txtProxy[static_cast<std::size_t>(i)]) continue;
        if (event->type() == QEvent::FocusIn) {
            txtProxy[static_cast<std::size_t>(i)]->selectAll();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (Form_KeyDown(key)) return true;
            if (txtProxy_KeyDown(i, key)) return true;
            return txtProxy_KeyPress(i, key);
        }
        return false;
    }
    if (watched == lblEnabled && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) ToggleProxyEnabled();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmPROXY::keyPressEvent(QKeyEvent* event)
{
    if (Form_KeyDown(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
