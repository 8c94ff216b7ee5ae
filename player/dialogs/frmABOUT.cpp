// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/frmABOUT.h"

#include "common/Endpoints.h"
#include "platform/IMediaPlayer.h"
#include "controls/Twips.h"
#include "player/helpers/modEXEC.h"
#include "player/helpers/modICON.h"
#include "player/shell/modMAIN.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

const QString frmABOUT::kSupportMail = QStringLiteral("support@quorvane.example");
const QString frmABOUT::kCopyright = QStringLiteral("Copyright \u00A9 2006-2008 Quorvane Inc.");
const QString frmABOUT::kPlayerDownloadPage =
    QStringLiteral("http://www.microsoft.com/windows/windowsmedia/player/download/");
const QColor frmABOUT::kLinkNormal(128, 128, 128);
const QColor frmABOUT::kLinkHover(153, 173, 198);

namespace {

// What plays the media, as its libraries report their versions; there is no trade mark
// of anyone else's player to name.
const QString kPlayedBy = QStringLiteral("libmpv");
const QString kDecodedBy = QStringLiteral("FFmpeg");
const QString kPoweredBy = QStringLiteral("Powered by ") + kPlayedBy;
const QString kDecoderVersion = kDecodedBy + QStringLiteral(" version:");

// Tahoma where it is installed; else a condensed face of about its width, so the lines
// keep clear of the logo and of each other.
QFont tahoma(double points, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void setTextColour(QLabel* label, const QColor& c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

QCursor handCursor()
{
    const QPixmap hand(QStringLiteral(":/cursors/hand.png"));
    return hand.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(hand, 6, 1);
}

} // namespace

frmABOUT::frmABOUT(QWidget* owner, IShell& shell, IResources& resources, const IMediaPlayer* wmpKLX, LogoSource wmpLogo)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint),
      m_shell(shell), m_resources(resources), m_player(wmpKLX), m_logo(std::move(wmpLogo))
{
    setObjectName(QStringLiteral("frmABOUT"));
    setWindowTitle(QStringLiteral("About..."));
    setModal(true);
    buildLayout();
    Load();
    centreOverOwner();
}

void frmABOUT::buildLayout()
{
    const double upp = Twips::perPixelX(this);
    const auto px = [upp](int twips) { return Twips::toWholePixels(twips, upp); };
    setFixedSize(px(5265), px(2250));
    setFont(tahoma(8.25));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x17, 0x1c, 0x28));
    const QPixmap back(QStringLiteral(":/pictures/about_back.png"));
    if (!back.isNull()) pal.setBrush(QPalette::Window, QBrush(back.scaled(size())));
    setPalette(pal);
    setMouseTracking(true);

    auto label = [&](const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TranslucentBackground);
        setTextColour(l, Qt::white);
        l->move(px(left), px(top));
        l->adjustSize();
        l->setMouseTracking(true);
        l->installEventFilter(this);
        return l;
    };
    lblCaption = label(QString(), 1080, 245);
    lblCaption->setFont(tahoma(9, true));
    lblCaption->setText(QString::fromLatin1(modMAIN::kProgramTitle));
    lblCaption->adjustSize();
    lblVersion = label(QStringLiteral("Version"), 1080, 465);
    lblCopyright = label(kCopyright, 1080, 720);
    lblWeb = label(QStringLiteral("Website:"), 1080, 1035);
    lblUrl = label(QStringLiteral("http://") + Endpoints::site() + u'/', 1755, 1035);
    lblMail = label(QStringLiteral("E-mail:"), 1080, 1260);
    lblEmail = label(kSupportMail, 1755, 1260);
    lblInfo = label(QString(), 900, 1440);
    lblInfo->setWordWrap(true);
    lblTradeMark = label(QString(), 135, 1620);
    lblPoweredBy = label(kPoweredBy, 135, 1800);
    lblWmpVersion = label(kDecoderVersion, 135, 1980);

    // The links are drawn without smoothing, so their colours stand exactly as set.
    for (QLabel* link : {lblUrl, lblEmail}) {
        QFont f = link->font();
        f.setStyleStrategy(QFont::NoAntialias);
        link->setFont(f);
        link->adjustSize();
        link->setCursor(handCursor());
    }
    ResetLinkColours();

    imgWmpLogo = new QLabel(this);
    imgWmpLogo->setGeometry(px(3870), px(1665), px(1320), px(465));
    imgWmpLogo->setPixmap(QPixmap(QStringLiteral(":/pictures/wmp9.png")));
    imgWmpLogo->setCursor(handCursor());
    imgWmpLogo->setMouseTracking(true);
    imgWmpLogo->installEventFilter(this);
}

void frmABOUT::Load()
{
    setWindowTitle(QStringLiteral("About..."));
    modICON::SetWindowIcons(this, m_resources, QStringLiteral("AAA"), 0);
    lblVersion->setText(QStringLiteral("Version ") + modMAIN::GetAppVersion() + QStringLiteral(" BETA"));
    lblVersion->adjustSize();
    // A library that cannot tell its version leaves the design text.
    const QString played = m_player ? m_player->engineVersion(kPlayedBy) : QString();
    if (!played.isEmpty()) {
        lblPoweredBy->setText(kPoweredBy + u' ' + played);
        lblPoweredBy->adjustSize();
    }
    const QString decoded = m_player ? m_player->engineVersion(kDecodedBy) : QString();
    if (!decoded.isEmpty()) {
        lblWmpVersion->setText(kDecoderVersion + u' ' + decoded);
        lblWmpVersion->adjustSize();
    }
    const QString generation = modMAIN::GetWmpVersion(m_player).toString();
    bool ok = false;
    const int n = generation.toInt(&ok);
    if (ok && n >= 9 && n <= 12 && m_logo) {
        const QPixmap logo = m_logo(n);
        if (!logo.isNull()) imgWmpLogo->setPixmap(logo);
    }
}

void frmABOUT::ResetLinkColours()
{
    setTextColour(lblUrl, kLinkNormal);
    setTextColour(lblEmail, kLinkNormal);
}

void frmABOUT::centreOverOwner()
{
    QWidget* owner = parentWidget();
    if (!owner) return;
    const QRect o = owner->window()->frameGeometry();
    move(o.x() + (o.width() - width()) / 2, o.y() + (o.height() - height()) / 2);
}

void frmABOUT::mouseMovedOver(QObject* target)
{
    if (target == lblUrl) {
        setTextColour(lblUrl, kLinkHover);
        setTextColour(lblEmail, kLinkNormal);
    } else if (target == lblEmail) {
        setTextColour(lblEmail, kLinkHover);
        setTextColour(lblUrl, kLinkNormal);
    } else if (target == this || target == lblCaption || target == lblVersion || target == lblCopyright
               || target == lblWeb || target == lblMail || target == lblInfo) {
        ResetLinkColours();
    }
    // The trade mark, the two player lines and the logo change nothing.
}

void frmABOUT::clicked(QObject* target)
{
    if (target == lblUrl) {
        openAndLeave(lblUrl->text(), 3);
    } else if (target == lblEmail) {
        openAndLeave(QStringLiteral("mailto:Quorvane Inc.<") + lblEmail->text()
                         + QStringLiteral(">?Subject=*** Your subject here *** (Generated by ") + lblCaption->text()
                         + QStringLiteral(")."),
                     1);
    } else if (target == imgWmpLogo) {
        openAndLeave(kPlayerDownloadPage, 3);
    } else if (target == this || target == lblCaption || target == lblVersion || target == lblCopyright
               || target == lblWeb || target == lblMail || target == lblInfo) {
        reject();
    }
}

// A link that fails to open still closes the dialog and minimises the main window.
void frmABOUT::openAndLeave(const QString& target, std::int16_t showMode)
{
    modEXEC::ShellOpen(m_shell, target, showMode);
    QWidget* owner = parentWidget();
    reject();
    if (owner) {
        QWidget* main = owner->window();
        main->setWindowState(main->windowState() | Qt::WindowMinimized);
    }
}

// The labels and the logo answer for themselves; their mouse events never reach the
// background behind them.
bool frmABOUT::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        mouseMovedOver(watched);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (e->button() == Qt::LeftButton && w && w->rect().contains(e->position().toPoint())) clicked(watched);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void frmABOUT::mouseMoveEvent(QMouseEvent* event)
{
    mouseMovedOver(this);
    QDialog::mouseMoveEvent(event);
}

void frmABOUT::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        clicked(this);
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void frmABOUT::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();   // Alt+F4 does not close this dialog
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
