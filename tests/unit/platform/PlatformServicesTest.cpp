// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LinuxShell.h"
#include "platform/linux/core/LockFileSingleInstance.h"
#include "platform/linux/core/QtMessageBox.h"
#include "platform/linux/core/QtResources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QByteArray waitForFile(const QString& path)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray data = f.readAll();
            if (data.endsWith("<end>\n")) return data;
        }
        QThread::msleep(20);
    }
    return {};
}

// ---- LinuxShell ----

class LinuxShellTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString opener;
    QString record;
    void SetUp() override
    {
        // A stand-in opener that writes down the arguments it got, one per line.
        opener = dir.path() + "/fake-open";
        record = dir.path() + "/args";
        QFile f(opener);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo '<end>'; } > '" +
                 record + "'\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

TEST_F(LinuxShellTest, TargetIsOneArgumentNeverAShellString)
{
    LinuxShell shell(opener);
    const QString target = "http://127.0.0.1/a b?x=1&y=2;touch " + dir.path() + "/owned $(touch " + dir.path() +
                           "/owned2) 'q' \"d\"";
    EXPECT_EQ(shell.shellExecute(target, 3), 33);
    const QByteArray got = waitForFile(record);
    EXPECT_EQ(got, "1\n" + target.toUtf8() + "\n<end>\n");
    EXPECT_FALSE(QFile::exists(dir.path() + "/owned"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/owned2"));
}

TEST_F(LinuxShellTest, MissingOpenerFails)
{
    LinuxShell shell(dir.path() + "/no-such-opener");
    EXPECT_EQ(shell.shellExecute("http://127.0.0.1/", 1), 2);
    LinuxShell ok(opener);
    EXPECT_EQ(ok.shellExecute("", 1), 2);
}

TEST_F(LinuxShellTest, DefaultOpenerIsFoundOnThePath)
{
    QFile::rename(opener, dir.path() + "/xdg-open");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + oldPath);
    LinuxShell shell;
    EXPECT_EQ(shell.shellExecute("mailto:info@example.org", 1), 33);
    qputenv("PATH", oldPath);
    EXPECT_EQ(waitForFile(record), "1\nmailto:info@example.org\n<end>\n");
}

// ---- LockFileSingleInstance ----

TEST(LockFileSingleInstance, OneClaimPerProgramAtATime)
{
    QTemporaryDir runtime;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(LockFileSingleInstance::lockFilePath("velmoria"), runtime.path() + "/velmoria.lock");
    {
        auto first = std::make_unique<LockFileSingleInstance>();
        LockFileSingleInstance second, other;
        EXPECT_TRUE(first->claim("velmoria"));
        EXPECT_TRUE(first->claim("velmoria"));   // asking again keeps the claim
        EXPECT_FALSE(second.claim("velmoria"));
        EXPECT_TRUE(other.claim("dorvik"));
        first.reset();
        EXPECT_TRUE(second.claim("velmoria"));
    }
    qputenv("XDG_RUNTIME_DIR", old);
}

TEST(LockFileSingleInstance, WithoutRuntimeFolderUsesThePrivateStateFolder)
{
    // In the shared temporary folder another user could hold the lock's name first.
    QTemporaryDir state;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QString path = LockFileSingleInstance::lockFilePath("a/b");
    EXPECT_EQ(path, state.path() + "/velmoria/a_b.lock");
    {
        LockFileSingleInstance first, second;
        EXPECT_TRUE(first.claim("a/b"));
        EXPECT_FALSE(second.claim("a/b"));
        EXPECT_EQ(QFileInfo(state.path() + "/velmoria").permissions() & 0x0077, 0);   // nobody else's
    }
    // No place for the lock at all: nothing shows another instance.
    QFile plain(state.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    qputenv("XDG_STATE_HOME", QFile::encodeName(plain.fileName()));
    LockFileSingleInstance alone;
    EXPECT_TRUE(alone.claim("a/b"));
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("XDG_STATE_HOME", oldState);
    if (oldState.isEmpty()) qunsetenv("XDG_STATE_HOME");
}

// ---- QtResources ----

TEST(QtResources, LoadsDataAndIcons)
{
    QtResources res;
    EXPECT_EQ(res.load("RES", 100), QByteArray("#!/bin/sh\n# resource 100\n"));
    EXPECT_FALSE(res.load("RES", 101));
    EXPECT_FALSE(res.load("../res/RES", 100));
    const QIcon aaa = res.icon("AAA");
    ASSERT_FALSE(aaa.isNull());
    // Each size takes its own drawing: red at 16, blue at 32.
    EXPECT_EQ(aaa.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0xc0, 0x30, 0x30));
    EXPECT_EQ(aaa.pixmap(32, 32).toImage().pixelColor(8, 8), QColor(0x30, 0x30, 0xc0));
    EXPECT_TRUE(res.icon("ZZZ").isNull());
    EXPECT_TRUE(res.icon("").isNull());
}

// ---- QtMessageBox ----

TEST(QtMessageBox, ShowsOneOkBoxWithIconAndPlainText)
{
    QtMessageBox boxes;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = -1;
    Qt::TextFormat format = Qt::AutoText;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        format = box->textFormat();
        buttons = static_cast<int>(box->buttons().size());
        box->accept();
    });
    poll.start();
    boxes.show(nullptr, MessageIcon::Critical, "Velmoria - Rare KLX Player", "<b>not</b> markup\r\nsecond line");
    EXPECT_EQ(title, "Velmoria - Rare KLX Player");
    EXPECT_EQ(text, "<b>not</b> markup\r\nsecond line");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttons, 1);
}

} // namespace
