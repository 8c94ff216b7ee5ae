// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/inhibit/PlaybackInhibitor.h"

#include "player/inhibit/IInhibitor.h"

PlaybackInhibitor::PlaybackInhibitor(IInhibitor& inhibitor, std::function<QString()> channel)
    : m_inhibitor(inhibitor), m_channel(std::move(channel))
{
}

QString PlaybackInhibitor::Reason(const QString& channel)
{
    QString clean;
    for (const QChar c : channel) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            clean += QLatin1Char(' ');
            break;
        default: clean += c;
        }
    }
    clean = clean.simplified();
    if (clean.size() > kMaxChannel) {
        clean.truncate(kMaxChannel);
        if (clean.back().isHighSurrogate()) clean.chop(1);
        clean = clean.trimmed() + QChar(0x2026);
    }
    return clean.isEmpty() ? QStringLiteral("Playing") : QStringLiteral("Playing ") + clean;
}

void PlaybackInhibitor::playStateChanged(int state)
{
    switch (state) {
    case 3: m_inhibitor.hold(Reason(m_channel ? m_channel() : QString())); break;
    // Buffering, waiting, transitioning, reconnecting: a playing stream keeps the lock,
    // one not yet playing does not take it.
    case 6: case 7: case 9: case 11: break;
    default: m_inhibitor.release(); break;
    }
}
