// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A sound server of the test's own with one null sink, reachable only through its
// socket; the sink's monitor can be recorded sample for sample.
class PrivatePulse {
public:
    static constexpr int kRate = 44100;
    ~PrivatePulse()
    {
        m_record.kill();
        m_record.waitForFinished(5000);
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    QString socket() const { return m_dir.path() + "/native"; }
    QString cookie() const { return m_dir.path() + "/cookie"; }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("PULSE_RUNTIME_PATH", m_dir.path());
        m_server.setProcessEnvironment(env);
        m_server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                      "--disable-shm=yes", "-L",
                                      "module-null-sink sink_name=test rate=" + QString::number(kRate), "-L",
                                      "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1"});
        if (!m_server.waitForStarted(10000))
            return false;
        for (int i = 0; i < 500 && !QFile::exists(socket()); ++i)
            QTest::qWait(20);
        return QFile::exists(socket());
    }

    // Records what the sink plays, as 16-bit stereo at kRate.
    bool record()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + socket());
        env.insert("PULSE_COOKIE", cookie());
        m_record.setProcessEnvironment(env);
        QObject::connect(&m_record, &QProcess::readyReadStandardOutput, &m_record,
                         [this] { m_samples += m_record.readAllStandardOutput(); });
        m_record.start("parec", {"--device=test.monitor", "--raw", "--format=s16le", "--channels=2",
                                 "--rate=" + QString::number(kRate), "--latency-msec=50"});
        return m_record.waitForStarted(10000);
    }
    const QByteArray& samples() const { return m_samples; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_record;
    QByteArray m_samples;
};
