// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

// A tmpfs of the given size ("64k", "1m") in a temporary folder, gone with the object.
// Mounting needs root: mounted() says whether there is one.
class SmallDisk {
public:
    explicit SmallDisk(const char* size)
        : m_path(m_dir.path() + QStringLiteral("/small"))
    {
        QDir().mkpath(m_path);
        const QByteArray options = QByteArray("size=") + size;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount(QFile::encodeName(m_path).constData());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }

    // Takes every last byte left, with smaller and smaller writes until none goes in.
    bool fill() const
    {
        QFile filler(m_path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        for (const int size : {65536, 4096, 512, 1}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == size) {}
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};
