// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Short MP3 and AAC (ADTS) streams made with ffmpeg at test time, and where ffmpeg itself
// says their frames begin: what the recorder's frame splitter is checked against.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

struct StreamFixture {
    QByteArray bytes;
    QList<qsizetype> frames;   // offsets of the frames, as ffprobe reads them
    QString ending;

    // A stream of seconds of a tone; format "mp3" or "adts".
    static StreamFixture make(const QString& format, int seconds)
    {
        StreamFixture f;
        const QStringList codec = format == QLatin1String("mp3")
                                      ? QStringList{"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_xing", "0"}
                                      : QStringList{"-c:a", "aac", "-b:a", "64k"};
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                                                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-ac", "2"}
                                               + codec + QStringList{"-f", format, "pipe:1"});
        ff.waitForFinished(60000);
        f.bytes = ff.readAllStandardOutput();
        f.ending = format == QLatin1String("mp3") ? QStringLiteral(".mp3") : QStringLiteral(".aac");
        f.frames = framesOf(f.bytes, format == QLatin1String("mp3") ? "mp3" : "aac");
        return f;
    }

    // Where ffprobe finds the packets (frames) of a stream of that format.
    static QList<qsizetype> framesOf(const QByteArray& bytes, const char* demuxer)
    {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-f", QString::fromLatin1(demuxer), "-show_entries", "packet=pos",
                                                "-of", "csv=p=0", "pipe:0"});
        probe.waitForStarted();
        probe.write(bytes);
        probe.closeWriteChannel();
        probe.waitForFinished(60000);
        QList<qsizetype> out;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                out.append(line.trimmed().toLongLong());
        return out;
    }

    // The first frame that begins at or after offset.
    qsizetype frameAtOrAfter(qsizetype offset) const
    {
        for (const qsizetype f : frames)
            if (f >= offset)
                return f;
        return bytes.size();
    }
};

// The audio of a recorded file: what follows its ID3v2 tag.
inline QByteArray withoutId3v2(const QByteArray& file)
{
    if (file.size() < 10 || !file.startsWith("ID3"))
        return file;
    const auto b = [&](int i) { return static_cast<qsizetype>(static_cast<unsigned char>(file[i]) & 0x7F); };
    qsizetype size = (b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9);
    size += 10 + ((static_cast<unsigned char>(file[5]) & 0x10) ? 10 : 0);
    return file.mid(size);
}
