// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/SongTags.h"

#include <QFile>
#include <QSaveFile>

#include <taglib/id3v2tag.h>
#include <taglib/tpropertymap.h>

namespace {
TagLib::String text(const QString& s)
{
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}
} // namespace

bool SongTags::writeTo(const QString& path) const
{
    TagLib::ID3v2::Tag tag;
    TagLib::PropertyMap properties;
    if (!title.isEmpty())
        properties.insert("TITLE", TagLib::StringList(text(title)));
    if (!artist.isEmpty())
        properties.insert("ARTIST", TagLib::StringList(text(artist)));
    if (!station.isEmpty())
        properties.insert("ALBUM", TagLib::StringList(text(station)));
    if (!date.isEmpty())
        properties.insert("DATE", TagLib::StringList(text(date)));
    if (partial)
        properties.insert("COMMENT", TagLib::StringList(text(QStringLiteral("partial"))));
    tag.setProperties(properties);
    const TagLib::ByteVector rendered = tag.render();

    QFile audio(path);
    if (!audio.open(QIODevice::ReadOnly))
        return false;
    QSaveFile tagged(path);
    if (!tagged.open(QIODevice::WriteOnly))
        return false;
    bool ok = tagged.write(rendered.data(), rendered.size()) == static_cast<qint64>(rendered.size());
    while (ok && !audio.atEnd()) {
        const QByteArray block = audio.read(1 << 16);
        ok = !block.isEmpty() && tagged.write(block) == block.size();
    }
    if (!ok) {
        tagged.cancelWriting();
        tagged.commit();
        return false;
    }
    return tagged.commit();
}
