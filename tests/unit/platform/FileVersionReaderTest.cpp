// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LinuxFileVersionReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void put16(QByteArray& b, qsizetype at, quint16 v)
{
    if (b.size() < at + 2) b.resize(at + 2, '\0');
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
}

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    put16(b, at, static_cast<quint16>(v & 0xffff));
    put16(b, at + 2, static_cast<quint16>(v >> 16));
}

struct PeOptions {
    bool pe32plus = false;
    quint32 fileMS = (1u << 16) | 7u;
    quint32 fileLS = (0u << 16) | 2u;
    quint32 versionType = 16;          // resource type of the version block
    quint32 declaredSize = 0;          // 0: the real size
    bool withResources = true;
};

// A minimal PE image: DOS stub, headers, one ".rsrc" section holding a resource tree
// type -> name 1 -> language 0x409 -> VS_VERSIONINFO with its fixed record.
QByteArray buildPe(const PeOptions& o)
{
    QByteArray f(0x400, '\0');
    f[0] = 'M';
    f[1] = 'Z';
    const quint32 peAt = 0x80;
    put32(f, 0x3C, peAt);
    f.replace(peAt, 4, QByteArray("PE\0\0", 4));
    const quint16 optSize = o.pe32plus ? 240 : 224;
    put16(f, peAt + 4, o.pe32plus ? 0x8664 : 0x14c);
    put16(f, peAt + 6, 1);                 // sections
    put16(f, peAt + 20, optSize);
    const qsizetype opt = peAt + 24;
    put16(f, opt, o.pe32plus ? 0x20b : 0x10b);
    const qsizetype dirs = opt + (o.pe32plus ? 112 : 96);
    put32(f, dirs - 4, 16);                // NumberOfRvaAndSizes
    const quint32 rsrcVa = 0x2000, rsrcRaw = 0x200;

    // Resource tree, offsets relative to its start.
    QByteArray r(0x58, '\0');
    auto dir = [&](qsizetype at, quint32 id, quint32 target) {
        put16(r, at + 14, 1);              // one id entry
        put32(r, at + 16, id);
        put32(r, at + 20, target);
    };
    dir(0x00, o.versionType, 0x80000000u | 0x18);
    dir(0x18, 1, 0x80000000u | 0x30);
    dir(0x30, 0x409, 0x48);
    // VS_VERSIONINFO
    QByteArray v;
    put16(v, 2, 52);                       // wValueLength
    const char16_t key[] = u"VS_VERSION_INFO";
    for (int i = 0; i < 16; ++i) put16(v, 6 + 2 * i, key[i]);
    v.resize(40, '\0');
    const quint32 fixed[13] = {0xFEEF04BDu, 0x10000u, o.fileMS, o.fileLS, o.fileMS, o.fileLS, 0x3f, 0, 0x40004, 1, 0, 0, 0};
    for (int i = 0; i < 13; ++i) put32(v, 40 + 4 * i, fixed[i]);
    put16(v, 0, static_cast<quint16>(v.size()));
    put32(r, 0x48, rsrcVa + 0x58);
    put32(r, 0x4C, o.declaredSize ? o.declaredSize : static_cast<quint32>(v.size()));
    r += v;

    if (o.withResources) {
        put32(f, dirs + 2 * 8, rsrcVa);
        put32(f, dirs + 2 * 8 + 4, static_cast<quint32>(r.size()));
    }
    const qsizetype sec = opt + optSize;
    f.replace(sec, 5, ".rsrc");
    put32(f, sec + 8, static_cast<quint32>(r.size()));  // VirtualSize
    put32(f, sec + 12, rsrcVa);
    put32(f, sec + 16, 0x200);                            // SizeOfRawData
    put32(f, sec + 20, rsrcRaw);
    f.replace(rsrcRaw, r.size(), r);
    return f;
}

class FileVersionReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LinuxFileVersionReader reader;
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        return path;
    }
};

TEST_F(FileVersionReaderTest, ReadsThePeVersionResource)
{
    for (bool plus : {false, true}) {
        PeOptions o;
        o.pe32plus = plus;
        o.fileMS = (12u << 16) | 0u;
        o.fileLS = (7601u << 16) | 0xFFFFu;
        auto info = reader.readFixedFileInfo(write("wmp.dll", buildPe(o)));
        ASSERT_TRUE(info) << plus;
        EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info->dwFileVersionMS, o.fileMS);
        EXPECT_EQ(info->dwFileVersionLS, o.fileLS);
        EXPECT_EQ(info->dwFileOS, 0x40004u);
    }
}

TEST_F(FileVersionReaderTest, PeWithoutVersionGivesNothing)
{
    PeOptions noResources;
    noResources.withResources = false;
    EXPECT_FALSE(reader.readFixedFileInfo(write("a.dll", buildPe(noResources))));
    PeOptions iconsOnly;
    iconsOnly.versionType = 3;
    EXPECT_FALSE(reader.readFixedFileInfo(write("b.dll", buildPe(iconsOnly))));
}

TEST_F(FileVersionReaderTest, PeSizesAreNeverTrusted)
{
    PeOptions huge;
    huge.declaredSize = 0xFFFFFFF0u;   // far beyond the file; read is capped and bounded
    EXPECT_FALSE(reader.readFixedFileInfo(write("huge.dll", buildPe(huge))));

    const QByteArray good = buildPe(PeOptions{});
    // Every truncation of the file: nothing until the whole version block is there.
    const qsizetype versionEnd = 0x200 + 0x58 + 40 + 52;
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_EQ(reader.readFixedFileInfo(write("cut.dll", good.left(n))).has_value(), n >= versionEnd) << n;
    // Every single header and resource byte set to 0xff: may still read, must not crash.
    for (qsizetype i = 0; i < 0x2A0; ++i) {
        QByteArray bad = good;
        bad[i] = '\xff';
        auto info = reader.readFixedFileInfo(write("bad.dll", bad));
        if (info) {
            EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
        }
    }
}

TEST_F(FileVersionReaderTest, ReadsTheElfNoteOfOurBuild)
{
    auto info = reader.readFixedFileInfo(QStringLiteral(VERSION_PROBE_PATH));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info->dwFileVersionMS, (12u << 16) | 0u);
    EXPECT_EQ(info->dwFileVersionLS, (2u << 16) | 0u);
}

TEST_F(FileVersionReaderTest, ElfWithoutNoteGivesNothing)
{
    EXPECT_FALSE(reader.readFixedFileInfo(QFile::symLinkTarget("/proc/self/exe")));
}

TEST_F(FileVersionReaderTest, TruncatedOrDamagedElfNeverCrashes)
{
    QFile probe(QStringLiteral(VERSION_PROBE_PATH));
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    const QByteArray good = probe.readAll();
    for (qsizetype n = 0; n < good.size(); n += 97)
        (void)reader.readFixedFileInfo(write("cut.so", good.left(n)));
    // The section table cut off makes the note unreachable.
    EXPECT_FALSE(reader.readFixedFileInfo(write("cut.so", good.left(good.size() - 1))));
    for (qsizetype i = 0; i < 64; ++i) {
        QByteArray bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0xA5);
        auto info = reader.readFixedFileInfo(write("bad.so", bad));
        if (info) {
            EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
        }
    }
}

TEST_F(FileVersionReaderTest, OtherFilesGiveNothing)
{
    EXPECT_FALSE(reader.readFixedFileInfo(write("empty", "")));
    EXPECT_FALSE(reader.readFixedFileInfo(write("text", "hello world, not a binary")));
    EXPECT_FALSE(reader.readFixedFileInfo(dir.path()));
    EXPECT_FALSE(reader.readFixedFileInfo(dir.path() + "/missing"));
    EXPECT_FALSE(reader.readFixedFileInfo(""));
    EXPECT_FALSE(reader.readFixedFileInfo("/dev/zero"));
}

} // namespace
