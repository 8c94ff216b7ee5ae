// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/frmURL.h"

#include "platform/IMessageBox.h"
#include "player/core/PlayerPlatform.h"
#include "controls/PropertyBag.h"
#include "player/dialogs/RemoveDuplicates.h"
#include "controls/Twips.h"
#include "player/dialogs/UrlHistory.h"
#include "controls/imgButtonX.h"
#include "player/helpers/modICON.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStringListModel>

namespace {

constexpr int kKeyEnter = 13;

QFont tahoma()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    return f;
}

imgButtonX* pictureButton(QWidget* parent, const char* up, const char* down)
{
    auto* button = new imgButtonX(parent);
    PropertyBag bag;
    bag.set(QStringLiteral("MousePointer"), std::int32_t(99));
    bag.set(QStringLiteral("MouseIcon"), QPixmap(QStringLiteral(":/cursors/hand.png")));
    bag.set(QStringLiteral("PictureUp"), QString::fromLatin1(up));
    bag.set(QStringLiteral("PictureDown"), QString::fromLatin1(down));
    button->ReadProperties(bag);
    return button;
}

} // namespace

frmURL::frmURL(PlayerPlatform& platform, PlaylistTarget target, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint),
      m_platform(platform),
      m_target(std::move(target)),
      m_historyPath(UrlHistory::FilePath(platform.paths))
{
    setObjectName(QStringLiteral("frmURL"));
    setWindowTitle(QStringLiteral("Open URL"));
    setFont(tahoma());
    buildLayout();
    Load();
}

frmURL::~frmURL() = default;

int frmURL::Open(QWidget* owner, PlayerPlatform& platform, const PlaylistTarget& target)
{
    frmURL dialog(platform, target, owner);
    return dialog.exec();
}

QString frmURL::InstructionText()
{
    return QStringLiteral("Enter the URL of the multimedia stream location on the internet or on your local "
                          "network that you want to play:\r\nExample: mms://stream.example.com:8080/");
}

void frmURL::buildLayout()
{
    const double upp = Twips::perPixelX(this);
    const auto px = [upp](int twips) { return Twips::toWholePixels(twips, upp); };
    setFixedSize(px(5220), px(2265));
    setAutoFillBackground(true);
    QPalette pal = palette();
    const QPixmap background(QStringLiteral(":/pictures/url_back.png"));
    if (!background.isNull())
        pal.setBrush(QPalette::Window, QBrush(background.scaled(size())));
    setPalette(pal);

    lblCaption = new QLabel(this);
    lblCaption->setTextFormat(Qt::PlainText);
    lblCaption->setWordWrap(true);
    lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette white = lblCaption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblCaption->setPalette(white);
    lblCaption->setGeometry(px(135), px(90), px(4920), px(600));

    cboUrl = new QComboBox(this);
    cboUrl->setObjectName(QStringLiteral("cboUrl"));
    cboUrl->setEditable(true);
    cboUrl->setModel(new QStringListModel(cboUrl));
    // The list changes only by the dialog's own rules, and the text only by the user.
    cboUrl->setInsertPolicy(QComboBox::NoInsert);
    cboUrl->setCompleter(nullptr);
    cboUrl->setDuplicatesEnabled(true);
    // A long history must not be measured entry by entry to size the box.
    cboUrl->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboUrl->setGeometry(px(315), px(1035), px(4605), px(285));

    cmdLoad = pictureButton(this, ":/pictures/load_up.png", ":/pictures/load_down.png");
    cmdLoad->setObjectName(QStringLiteral("cmdLoad"));
    cmdLoad->setGeometry(px(135), px(1710), px(2655), px(525));
    cmdCancel = pictureButton(this, ":/pictures/cancel_up.png", ":/pictures/cancel_down.png");
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(px(3780), px(1710), px(1335), px(525));

    connect(cmdLoad, &imgButtonX::Click, this, [this] { cmdLoad_Click(); });
    connect(cmdCancel, &imgButtonX::Click, this, [this] { reject(); });

    // Key preview: the dialog sees every key before its controls do.
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(cboUrl),
                       static_cast<QObject*>(cboUrl->lineEdit()), static_cast<QObject*>(cmdLoad),
                       static_cast<QObject*>(cmdCancel)})
        o->installEventFilter(this);
    cboUrl->setFocus();
}

void frmURL::Load()
{
    modICON::SetWindowIcons(this, m_platform.resources, QStringLiteral("AAA"), vbFalse);
    lblCaption->setText(InstructionText());
    UrlHistory::HistoryLoad(*cboUrl, m_historyPath);
    RemoveDuplicates(*cboUrl);
}

bool frmURL::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier)) {
        event->accept();
        return true;   // Alt+F4 does not close the dialog
    }
    if (key->key() == Qt::Key_Escape) {
        event->accept();
        if (press)
            reject();
        return true;
    }
    const bool inAddressBox = watched == cboUrl || watched == cboUrl->lineEdit();
    if (inAddressBox && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        event->accept();
        if (press)
            cboUrl_KeyDown(kKeyEnter);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmURL::cboUrl_KeyDown(int keyCode)
{
    if (keyCode != kKeyEnter)
        return;
    cboUrl->addItem(cboUrl->currentText());
    RemoveDuplicates(*cboUrl);
    cmdLoad_Click();
}

void frmURL::cmdLoad_Click()
{
    const QString text = cboUrl->currentText();
    if (text.size() < 7) {
        m_platform.box.beep();
        return;
    }
    const QString lower = text.toLower();
    if (!lower.contains(QLatin1String("http://")) && !lower.contains(QLatin1String("mms://"))) {
        m_platform.box.beep();
        return;
    }
    if (lower.contains(QLatin1String(".asx"))) {
        m_platform.box.beep();
        return;
    }
    WriteCustomPlaylist(m_platform.paths, m_target, lower);
    accept();
}

void frmURL::done(int result)
{
    // Every way of closing passes here: Open, Close, Esc and the close box.
    if (!m_saved) {
        m_saved = true;
        UrlHistory::HistorySave(*cboUrl, m_historyPath);
    }
    QDialog::done(result);
}
