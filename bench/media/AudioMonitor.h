// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QProcess>
#include <QString>

// Listens to a PulseAudio monitor source through parec and tells when sound starts.
// Times are in nanoseconds of benchNowNs().
class AudioMonitor : public QObject {
    Q_OBJECT
public:
    AudioMonitor(const QString& source, int threshold, QObject* parent = nullptr);
    ~AudioMonitor() override;

    bool start();
    // From now on, report the time of the first sample louder than the threshold.
    void arm();
    bool firstSoundSeen() const { return m_found; }
    qint64 firstSoundNs() const { return m_foundNs; }
    qint64 lastSoundNs() const { return m_lastLoudNs; }

private:
    void readSamples();

    QString m_source;
    int m_threshold;
    QProcess m_parec;
    QByteArray m_pending;
    bool m_armed = false;
    bool m_found = false;
    qint64 m_foundNs = 0;
    qint64 m_lastLoudNs = 0;
    static constexpr int kRate = 48000;
};
