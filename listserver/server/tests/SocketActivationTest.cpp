// SPDX-License-Identifier: GPL-3.0-or-later
// The program started the way its systemd socket unit starts it, through systemd's own
// systemd-socket-activate: nothing of it runs until the first request, which it answers on
// the socket it was handed. Without that socket it listens itself.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

const QString kProgram = qEnvironmentVariable("VELMORIA_TEST_LISTSERVER");

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

struct Answer {
    int status = 0;
    QString body;
};

Answer get(quint16 port, const QString& path)
{
    QNetworkAccessManager net;
    net.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)))));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
}

QString exeOf(qint64 pid) { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(); }

bool listening(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(1000);
}

struct Process : QProcess {
    Process() { setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); }); }
    ~Process() override
    {
        terminate();
        if (!waitForFinished(5000)) kill();
        waitForFinished(2000);
    }
};

TEST(SocketActivation, NothingRunsBeforeTheFirstRequestThenItIsAnsweredOnTheHandedSocket)
{
    const QString activate = QStandardPaths::findExecutable(QStringLiteral("systemd-socket-activate"));
    ASSERT_FALSE(activate.isEmpty()) << "systemd-socket-activate (package systemd) is missing";
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("c.sqlite"));
    // Its own --port is another free one: listening there instead would leave the handed
    // socket unanswered.
    const quint16 own = freePort();
    Process p;
    quint16 port = 0;
    QByteArray said;
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
        const quint16 wanted = freePort();
        p.start(activate, {QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(wanted), kProgram, QStringLiteral("serve"),
                           QStringLiteral("--db"), db, QStringLiteral("--port"), QString::number(own)});
        ASSERT_TRUE(p.waitForStarted(5000));
        p.setReadChannel(QProcess::StandardError);
        while (!said.contains("Listening on") && p.state() == QProcess::Running && p.waitForReadyRead(5000))
            said += p.readAllStandardError();
        if (said.contains("Listening on")) port = wanted;
        else p.waitForFinished(2000);
    }
    ASSERT_NE(port, 0) << said.toStdString();
    // Listening, but nothing of the server has run: the process is still systemd's, and the
    // catalogue has not been opened.
    QThread::msleep(1000);
    EXPECT_TRUE(exeOf(p.processId()).endsWith(QLatin1String("/systemd-socket-activate"))) << exeOf(p.processId()).toStdString();
    EXPECT_FALSE(QFileInfo::exists(db));

    const Answer page = get(port, QStringLiteral("/streams/streamlist11.htm"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(QLatin1String("Velmoria - Test FM"))) << page.body.toStdString();
    EXPECT_EQ(QFileInfo(exeOf(p.processId())).canonicalFilePath(), QFileInfo(kProgram).canonicalFilePath());
    EXPECT_TRUE(QFileInfo::exists(db));
    p.setReadChannel(QProcess::StandardOutput);
    if (p.bytesAvailable() == 0) p.waitForReadyRead(2000);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("http://127.0.0.1:%1/streams/streamlist11.htm\n").arg(port));
    EXPECT_EQ(get(port, QStringLiteral("/velmoria.upd")).status, 200);
    EXPECT_FALSE(listening(own));
}

// Variables meant for another process (a parent started by a socket unit) are not taken
// for a handed socket: the server listens on its own port.
TEST(SocketActivation, WithoutAHandedSocketItListensItself)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    QTemporaryDir dir;
    const quint16 own = freePort();
    Process p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LISTEN_FDS"), QStringLiteral("1"));
    env.insert(QStringLiteral("LISTEN_PID"), QString::number(QCoreApplication::applicationPid()));
    p.setProcessEnvironment(env);
    p.start(kProgram, {QStringLiteral("serve"), QStringLiteral("--db"), dir.filePath(QStringLiteral("c.sqlite")),
                       QStringLiteral("--port"), QString::number(own)});
    ASSERT_TRUE(p.waitForReadyRead(15000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("http://127.0.0.1:%1/streams/streamlist11.htm\n").arg(own));
    EXPECT_EQ(get(own, QStringLiteral("/streams/streamlist11.htm")).status, 200);
}

} // namespace
