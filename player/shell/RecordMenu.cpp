// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/RecordMenu.h"

#include "platform/IMediaPlayer.h"
#include "platform/IRegistry.h"
#include "platform/ISystemPaths.h"
#include "player/shell/MainControls.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QUrl>

const QString RecordMenu::kNeedsLiveStream = QStringLiteral("Recording needs a live MP3 or AAC stream");
const QString RecordMenu::kRegistryKey = QStringLiteral("Software\\Velmoria\\Recording");
const QString RecordMenu::kRegistryValue = QStringLiteral("PartialSongs");

namespace {
constexpr int kMyMusic = 13;
}

RecordMenu::RecordMenu(MainControls& controls, IRegistry& registry, ISystemPaths& paths, QObject* parent)
    : QObject(parent), m_c(controls), m_registry(registry), m_paths(paths)
{
    m_c.mTools->addSeparator();
    m_c.mTools->setToolTipsVisible(true);   // why "Record" is greyed
    m_record = m_c.mTools->addAction(QStringLiteral("Record"));
    m_record->setCheckable(true);
    m_partial = m_c.mTools->addMenu(QStringLiteral("Partial songs"));
    auto* group = new QActionGroup(m_partial);
    static const char* const captions[3] = {"Keep", "Mark", "Drop"};
    for (int i = 0; i < 3; ++i) {
        QAction* row = m_partial->addAction(QString::fromLatin1(captions[i]));
        row->setCheckable(true);
        group->addAction(row);
        m_choices[static_cast<std::size_t>(i)] = row;
        connect(row, &QAction::triggered, this, [this, i] { setPartialSongs(i); });
    }
    // Read from the hive when it matters, not at the window's making.
    connect(m_partial, &QMenu::aboutToShow, this, [this] { m_choices[static_cast<std::size_t>(partialSongs())]->setChecked(true); });

    connect(m_record, &QAction::triggered, this, [this](bool checked) {
        // The row shows what is, not what was asked.
        setRecording(checked);
        m_record->setChecked(recording());
    });
    connect(m_c.mTools, &QMenu::aboutToShow, this, &RecordMenu::refresh);
    m_watch.setInterval(250);
    connect(&m_watch, &QTimer::timeout, this, &RecordMenu::refresh);
    m_watch.start();
    refresh();
}

int RecordMenu::partialSongs() const
{
    const auto value = m_registry.readValue(RegRoot::CurrentUser, kRegistryKey, kRegistryValue);
    if (!value || value->type != RegType::Dword || value->dword > 2)
        return 0;
    return static_cast<int>(value->dword);
}

void RecordMenu::setPartialSongs(int choice)
{
    if (choice < 0 || choice > 2)
        return;
    m_registry.writeValue(RegRoot::CurrentUser, kRegistryKey, kRegistryValue, RegValue::dw(static_cast<std::uint32_t>(choice)));
    m_choices[static_cast<std::size_t>(choice)]->setChecked(true);
}

bool RecordMenu::canRecord() const
{
    return m_c.wmpKLX && m_c.wmpKLX->canRecord();
}

bool RecordMenu::recording() const
{
    return m_c.wmpKLX && m_c.wmpKLX->recording();
}

QString RecordMenu::station() const
{
    // The channel as the indicator line names it (" Channel: Maple Classics"), else the
    // host of the address that plays.
    const QString line = m_c.lblInfo[1] ? m_c.lblInfo[1]->text() : QString();
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    if (colon >= 0 && !line.endsWith(QLatin1String(": Not selected")))
        return line.mid(colon + 2).trimmed();
    return QUrl(m_c.wmpKLX->getItemInfo(QStringLiteral("sourceURL"))).host();
}

QString RecordMenu::folderFor(const QString& channel) const
{
    QString music = m_paths.specialFolder(kMyMusic).value_or(QString());
    while (music.endsWith(QLatin1Char('/')) && music.size() > 1)
        music.chop(1);
    (void)channel;   // the control names the channel's folder below it
    return music;
}

bool RecordMenu::setRecording(bool on)
{
    if (!m_c.wmpKLX)
        return false;
    if (!on) {
        m_c.wmpKLX->stopRecording();
        refresh();
        return true;
    }
    if (recording())
        return true;
    const QString channel = station();
    const bool started = canRecord() && m_c.wmpKLX->startRecording(folderFor(channel), channel, partialSongs());
    refresh();
    return started;
}

void RecordMenu::refresh()
{
    const bool can = canRecord();
    const bool now = recording();
    m_record->setEnabled(can || now);
    const QString tip = can || now ? QString() : kNeedsLiveStream;
    m_record->setToolTip(tip);
    m_record->setStatusTip(tip);
    m_record->setChecked(now);
    if (m_wasRecording && !now) {
        // Ended by itself: the status line says why, for a whole turn of its cycle.
        const QString fault = m_c.wmpKLX->recordingFault();
        if (!fault.isEmpty() && m_c.lblStatus) {
            m_c.lblStatus->setText(fault);
            if (m_c.timInfo.isActive())
                m_c.timInfo.start();
        }
    }
    if (now != m_wasRecording) {
        m_wasRecording = now;
        emit recordingChanged(now);
    }
    if (can != m_couldRecord) {
        m_couldRecord = can;
        emit canRecordChanged(can);
    }
}
