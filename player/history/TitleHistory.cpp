// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleHistory.h"

#include "platform/IMediaPlayer.h"
#include "platform/IMessageBox.h"
#include "platform/ISystemPaths.h"
#include "player/core/PlayerPlatform.h"
#include "player/history/TitleHistoryWindow.h"
#include "player/history/TitleHistoryWriter.h"
#include "player/shell/MainControls.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcHistory, "velmoria.history")

class NoHistory : public ITitleHistorySink {
public:
    void begin(const TitleEntry&) override {}
    void finish(qint64) override {}
};

// What follows the caption of an indicator line (" Country: Canada"), "" for none.
QString afterCaption(const QLabel* line)
{
    if (!line) return QString();
    const QString text = line->text();
    if (text.endsWith(QLatin1String(": Not selected"))) return QString();
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    return colon < 0 ? QString() : text.mid(colon + 2);
}

}

QString TitleHistory::fileIn(const QString& dataFolder)
{
    return dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(QStringLiteral("title-history.sqlite"));
}

TitleHistory::TitleHistory(MainControls& controls, PlayerPlatform& platform, QWidget* window)
    : m_c(controls), m_platform(platform), m_window(window),
      m_path(fileIn(platform.paths.userDataFolder())),
      m_notifier(platform.notifications, platform.registry, [window] { return window->isActiveWindow(); })
{
    if (!m_path.isEmpty()) {
        m_writer = std::make_unique<TitleHistoryWriter>(m_path);
        connect(m_writer.get(), &TitleHistoryWriter::setAside, this, [this](const QString& movedTo) {
            if (m_toldSetAside) return;
            m_toldSetAside = true;
            m_platform.box.show(m_window, MessageIcon::Exclamation, QStringLiteral("Title History"),
                                QStringLiteral("The title history could not be used and was set aside as ")
                                    + QDir::toNativeSeparators(movedTo) + QStringLiteral(". A new one has been started."));
        });
        connect(m_writer.get(), &TitleHistoryWriter::stopped, this,
                [] { qCWarning(lcHistory, "the title history cannot be written; titles are no longer kept in this run"); });
        m_recorder = std::make_unique<TitleHistoryRecorder>(*m_writer);
    } else {
        m_nowhere = std::make_unique<NoHistory>();
        m_recorder = std::make_unique<TitleHistoryRecorder>(*m_nowhere);
    }
    addMenuRows();
}

TitleHistory::~TitleHistory()
{
    if (m_historyWindow) delete m_historyWindow.data();
    m_recorder->silence(QDateTime::currentMSecsSinceEpoch());
}

void TitleHistory::addMenuRows()
{
    // File: before the separator above "Exit", with a separator of its own.
    if (m_c.mFile && m_c.mnuFile[1]) {
        historyRow = new QAction(QStringLiteral("Title History..."), m_c.mFile);
        m_c.mFile->insertAction(m_c.mnuFile[1], historyRow);
        m_c.mFile->insertSeparator(historyRow);
        connect(historyRow, &QAction::triggered, this, &TitleHistory::showWindow);
    }
    if (m_c.mSettings) {
        m_c.mSettings->addSeparator();
        notificationsRow = m_c.mSettings->addAction(QStringLiteral("Title notifications"));
        notificationsRow->setCheckable(true);
        notificationsRow->setChecked(m_notifier.enabled());
        connect(notificationsRow, &QAction::toggled, this, [this](bool on) { m_notifier.setEnabled(on); });
    }
}

TitleHistoryRecorder::Where TitleHistory::where() const
{
    return {afterCaption(m_c.lblInfo[1]), afterCaption(m_c.lblInfo[0]), m_c.wmpKLX ? m_c.wmpKLX->URL() : QString()};
}

void TitleHistory::titleChanged(const QString& title)
{
    const TitleHistoryRecorder::Where w = where();
    if (!m_recorder->title(title, w, QDateTime::currentMSecsSinceEpoch())) return;
    const QImage flag = m_c.imgFlag ? m_c.imgFlag->pixmap().toImage() : QImage();
    m_notifier.titleBegan(m_recorder->currentTitle(), w.channel, flag);
}

void TitleHistory::playStateChanged(int state)
{
    if (!TitleHistoryRecorder::heard(state)) m_recorder->silence(QDateTime::currentMSecsSinceEpoch());
}

TitleHistoryWindow* TitleHistory::historyWindow() const { return static_cast<TitleHistoryWindow*>(m_historyWindow.data()); }

void TitleHistory::showWindow()
{
    if (!m_historyWindow) m_historyWindow = new TitleHistoryWindow(m_path, m_writer.get(), m_platform.box, m_window);
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}
