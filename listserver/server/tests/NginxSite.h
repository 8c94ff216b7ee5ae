// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stock nginx serving one folder on a loopback port the system picked: a process of
// this user, its configuration, pid file, logs and temporary files in a folder of its own,
// stopped with the object (and with this process, should the test die).
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

class NginxSite {
public:
    explicit NginxSite(const QString& root) : m_root(root) {}
    ~NginxSite() { stop(); }
    NginxSite(const NginxSite&) = delete;
    NginxSite& operator=(const NginxSite&) = delete;

    // False with `why` set when nginx did not come up.
    bool start(QString* why)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (program.isEmpty()) {
            *why = QStringLiteral("no nginx (scripts/install-deps.sh installs it)");
            return false;
        }
        // The port is free when asked; should another process take it before nginx
        // does, nginx ends at once and another port is tried.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) continue;
            m_port = probe.serverPort();
            probe.close();
            writeConfig();
            m_process.setProgram(program);
            m_process.setArguments({QStringLiteral("-e"), m_dir.filePath(QStringLiteral("error.log")), QStringLiteral("-p"),
                                    m_dir.path() + QLatin1Char('/'), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("nginx.conf"))});
            m_process.setProcessChannelMode(QProcess::ForwardedChannels);
            m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
            m_process.start();
            if (!m_process.waitForStarted(5000)) break;
            for (int i = 0; i < 100 && m_process.state() == QProcess::Running; ++i) {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, m_port);
                if (s.waitForConnected(200)) return true;
                QThread::msleep(50);
            }
            stop();
        }
        QFile log(m_dir.filePath(QStringLiteral("error.log")));
        *why = QStringLiteral("nginx did not start: ") + (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();  // nginx's fast shutdown, workers included
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString accessLog() const { return m_dir.filePath(QStringLiteral("access.log")); }

private:
    void writeConfig()
    {
        const QString d = m_dir.path();
        QString user;
        if (geteuid() == 0) {
            // Workers of a root master drop to "nobody", who cannot read a private folder.
            const passwd* pw = getpwuid(getuid());
            const group* gr = getgrgid(getgid());
            user = QStringLiteral("user %1 %2;\n").arg(QString::fromLocal8Bit(pw->pw_name), QString::fromLocal8Bit(gr->gr_name));
        }
        QFile conf(d + QStringLiteral("/nginx.conf"));
        conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
        conf.write((user + QStringLiteral(
            "daemon off;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
            "events { worker_connections 64; }\n"
            "http {\n  include /etc/nginx/mime.types;\n  default_type application/octet-stream;\n"
            "  access_log %1/access.log;\n"
            "  client_body_temp_path %1/body; proxy_temp_path %1/proxy; fastcgi_temp_path %1/fastcgi;\n"
            "  uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
            "  server { listen 127.0.0.1:%2; root %3; }\n}\n").arg(d).arg(m_port).arg(m_root)).toUtf8());
    }

    QString m_root;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
