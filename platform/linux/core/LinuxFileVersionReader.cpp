// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LinuxFileVersionReader.h"

#include <QFile>
#include <cstring>
#include <sys/stat.h>

namespace {

// Bounded reads at absolute offsets of one open file.
class FileWindow {
public:
    explicit FileWindow(QFile& f) : m_file(f), m_size(f.size()) {}
    qint64 size() const { return m_size; }
    std::optional<QByteArray> read(quint64 offset, quint64 length) const
    {
        if (offset > static_cast<quint64>(m_size) || length > static_cast<quint64>(m_size) - offset)
            return std::nullopt;
        if (!m_file.seek(static_cast<qint64>(offset))) return std::nullopt;
        QByteArray b = m_file.read(static_cast<qint64>(length));
        if (b.size() != static_cast<qsizetype>(length)) return std::nullopt;
        return b;
    }

private:
    QFile& m_file;
    qint64 m_size;
};

// Little- or big-endian integers at an offset of a buffer; out-of-range reads give 0
// and clear ok, so a parse can check once at the end of a step.
struct Bytes {
    const QByteArray& b;
    bool bigEndian = false;
    bool ok = true;

    quint64 get(qsizetype at, int width)
    {
        if (at < 0 || width <= 0 || at > b.size() - width) {
            ok = false;
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < width; ++i) {
            const quint64 byte = static_cast<unsigned char>(b[at + (bigEndian ? i : width - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }
    quint16 u16(qsizetype at) { return static_cast<quint16>(get(at, 2)); }
    quint32 u32(qsizetype at) { return static_cast<quint32>(get(at, 4)); }
    quint64 u64(qsizetype at) { return get(at, 8); }
};

std::optional<FixedFileInfo> fixedFrom(const QByteArray& data, qsizetype at, bool bigEndian)
{
    if (at < 0 || at > data.size() - static_cast<qsizetype>(sizeof(FixedFileInfo))) return std::nullopt;
    Bytes r{data, bigEndian};
    std::uint32_t fields[13];
    for (int i = 0; i < 13; ++i) fields[i] = r.u32(at + 4 * i);
    if (!r.ok || fields[0] != LinuxFileVersionReader::signature) return std::nullopt;
    FixedFileInfo info;
    static_assert(sizeof(fields) == sizeof(info));
    std::memcpy(&info, fields, sizeof info);
    return info;
}

// ---- ELF: our note ---------------------------------------------------------------

constexpr quint32 shtNote = 7;
constexpr quint64 maxNoteSection = 64 * 1024;
constexpr int maxSections = 65535;
const QByteArray noteSection = ".note.velmoria.version";
const QByteArray noteName = "Velmoria";

std::optional<FixedFileInfo> findNote(const QByteArray& notes, bool bigEndian)
{
    Bytes r{notes, bigEndian};
    qsizetype at = 0;
    while (at + 12 <= notes.size()) {
        const quint32 namesz = r.u32(at);
        const quint32 descsz = r.u32(at + 4);
        const qsizetype nameAt = at + 12;
        const quint64 namePadded = (static_cast<quint64>(namesz) + 3) & ~quint64(3);
        const quint64 descPadded = (static_cast<quint64>(descsz) + 3) & ~quint64(3);
        if (namePadded + descPadded > static_cast<quint64>(notes.size() - nameAt)) return std::nullopt;
        const qsizetype descAt = nameAt + static_cast<qsizetype>(namePadded);
        const QByteArray name = notes.mid(nameAt, namesz);
        if ((name == noteName || name == noteName + '\0') && descsz >= sizeof(FixedFileInfo)) {
            if (auto info = fixedFrom(notes, descAt, bigEndian)) return info;
        }
        at = descAt + static_cast<qsizetype>(descPadded);
    }
    return std::nullopt;
}

std::optional<FixedFileInfo> readElf(const FileWindow& file)
{
    auto head = file.read(0, 64);
    if (!head) head = file.read(0, 52);
    if (!head) return std::nullopt;
    const char elfClass = (*head)[4];
    const char data = (*head)[5];
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2)) return std::nullopt;
    const bool is64 = elfClass == 2;
    Bytes h{*head, data == 2};
    const quint64 shoff = is64 ? h.u64(0x28) : h.u32(0x20);
    const quint16 shentsize = h.u16(is64 ? 0x3A : 0x2E);
    const quint16 shnum = h.u16(is64 ? 0x3C : 0x30);
    const quint16 shstrndx = h.u16(is64 ? 0x3E : 0x32);
    const quint16 minEntry = is64 ? 64 : 40;
    if (!h.ok || shoff == 0 || shnum == 0 || shnum > maxSections || shentsize < minEntry) return std::nullopt;

    auto table = file.read(shoff, static_cast<quint64>(shnum) * shentsize);
    if (!table) return std::nullopt;
    Bytes t{*table, data == 2};
    struct Section { quint32 name, type; quint64 offset, size; };
    auto section = [&](int i) {
        const qsizetype at = static_cast<qsizetype>(i) * shentsize;
        return is64 ? Section{t.u32(at), t.u32(at + 4), t.u64(at + 0x18), t.u64(at + 0x20)}
                    : Section{t.u32(at), t.u32(at + 4), t.u32(at + 0x10), t.u32(at + 0x14)};
    };

    std::optional<QByteArray> names;
    if (shstrndx < shnum) {
        const Section s = section(shstrndx);
        if (s.size <= maxNoteSection) names = file.read(s.offset, s.size);
    }
    auto nameOf = [&](quint32 at) -> QByteArray {
        if (!names || at >= static_cast<quint64>(names->size())) return {};
        const qsizetype end = names->indexOf('\0', at);
        return names->mid(at, end < 0 ? -1 : end - at);
    };

    for (int i = 0; i < shnum; ++i) {
        const Section s = section(i);
        if (!t.ok) return std::nullopt;
        if (s.type != shtNote && nameOf(s.name) != noteSection) continue;
        if (s.size == 0 || s.size > maxNoteSection) continue;
        auto notes = file.read(s.offset, s.size);
        if (!notes) continue;
        if (auto info = findNote(*notes, data == 2)) return info;
    }
    return std::nullopt;
}

// ---- PE: the version resource ----------------------------------------------------

constexpr quint32 rtVersion = 16;
constexpr int maxPeSections = 96;
constexpr int maxDirEntries = 4096;

struct PeSection { quint32 va, vsize, rawSize, rawPtr; };

class PeImage {
public:
    PeImage(const FileWindow& f, QList<PeSection> s) : m_file(f), m_sections(std::move(s)) {}

    // Bytes at a relative virtual address, all inside one section's file data.
    std::optional<QByteArray> readRva(quint32 rva, quint64 length) const
    {
        for (const PeSection& s : m_sections) {
            if (rva < s.va) continue;
            const quint64 delta = rva - s.va;
            if (delta >= s.rawSize || length > s.rawSize - delta) continue;
            return m_file.read(static_cast<quint64>(s.rawPtr) + delta, length);
        }
        return std::nullopt;
    }

private:
    const FileWindow& m_file;
    QList<PeSection> m_sections;
};

// One entry of a resource directory: the offset it points to, and whether that is a directory.
struct ResEntry { quint32 offset; bool isDir; };

std::optional<ResEntry> pickEntry(const PeImage& pe, quint32 base, quint32 dirOffset, std::optional<quint32> wantedId)
{
    auto head = pe.readRva(base + dirOffset, 16);
    if (!head) return std::nullopt;
    Bytes h{*head};
    const int count = h.u16(12) + h.u16(14);
    if (count == 0 || count > maxDirEntries) return std::nullopt;
    auto entries = pe.readRva(base + dirOffset + 16, static_cast<quint64>(count) * 8);
    if (!entries) return std::nullopt;
    Bytes e{*entries};
    std::optional<ResEntry> first;
    for (int i = 0; i < count; ++i) {
        const quint32 name = e.u32(i * 8);
        const quint32 target = e.u32(i * 8 + 4);
        const ResEntry entry{target & 0x7FFFFFFFu, (target & 0x80000000u) != 0};
        if (!first) first = entry;
        if (wantedId && !(name & 0x80000000u) && name == *wantedId) return entry;
    }
    if (wantedId && *wantedId == rtVersion) return std::nullopt;   // the type must match
    return first;
}

std::optional<FixedFileInfo> readPe(const FileWindow& file)
{
    auto dos = file.read(0, 64);
    if (!dos) return std::nullopt;
    const quint32 peAt = Bytes{*dos}.u32(0x3C);
    auto coff = file.read(peAt, 24);
    if (!coff || !coff->startsWith(QByteArray("PE\0\0", 4))) return std::nullopt;
    Bytes c{*coff};
    const int sectionCount = c.u16(6);
    const quint16 optSize = c.u16(20);
    if (sectionCount == 0 || sectionCount > maxPeSections) return std::nullopt;
    auto opt = file.read(static_cast<quint64>(peAt) + 24, optSize);
    if (!opt) return std::nullopt;
    Bytes o{*opt};
    const quint16 magic = o.u16(0);
    qsizetype countAt = 0;
    if (magic == 0x10b) countAt = 92;
    else if (magic == 0x20b) countAt = 108;
    else return std::nullopt;
    const quint32 dirCount = o.u32(countAt);
    if (!o.ok || dirCount <= 2) return std::nullopt;
    const quint32 resRva = o.u32(countAt + 4 + 2 * 8);
    if (!o.ok || resRva == 0) return std::nullopt;

    auto table = file.read(static_cast<quint64>(peAt) + 24 + optSize, static_cast<quint64>(sectionCount) * 40);
    if (!table) return std::nullopt;
    Bytes t{*table};
    QList<PeSection> sections;
    for (int i = 0; i < sectionCount; ++i)
        sections.append(PeSection{t.u32(i * 40 + 12), t.u32(i * 40 + 8), t.u32(i * 40 + 16), t.u32(i * 40 + 20)});
    const PeImage pe(file, sections);

    // Type 16, then the resource (id 1 when there), then its first language.
    auto type = pickEntry(pe, resRva, 0, rtVersion);
    if (!type || !type->isDir) return std::nullopt;
    auto name = pickEntry(pe, resRva, type->offset, 1u);
    if (!name || !name->isDir) return std::nullopt;
    auto lang = pickEntry(pe, resRva, name->offset, std::nullopt);
    if (!lang || lang->isDir) return std::nullopt;
    auto dataEntry = pe.readRva(resRva + lang->offset, 16);
    if (!dataEntry) return std::nullopt;
    Bytes d{*dataEntry};
    const quint32 dataRva = d.u32(0);
    const quint64 dataSize = std::min<quint64>(d.u32(4), LinuxFileVersionReader::maxVersionData);
    if (dataSize < 40) return std::nullopt;
    auto data = pe.readRva(dataRva, dataSize);
    if (!data) return std::nullopt;

    // VS_VERSIONINFO: wLength, wValueLength, wType, "VS_VERSION_INFO", padding, the record.
    Bytes v{*data};
    const quint16 length = v.u16(0);
    const quint16 valueLength = v.u16(2);
    static const char16_t key[] = u"VS_VERSION_INFO";
    for (int i = 0; i < 16; ++i)
        if (v.u16(6 + 2 * i) != key[i]) return std::nullopt;
    if (!v.ok || valueLength < sizeof(FixedFileInfo) || length < 40 + sizeof(FixedFileInfo)) return std::nullopt;
    return fixedFrom(*data, 40, false);
}

} // namespace

std::optional<FixedFileInfo> LinuxFileVersionReader::readFixedFileInfo(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0))) return std::nullopt;
    // Only plain files: a pipe or device could block or never end.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const FileWindow file(f);
    auto magic = file.read(0, 4);
    if (!magic) return std::nullopt;
    if (magic->startsWith("\x7f" "ELF")) return readElf(file);
    if (magic->startsWith("MZ")) return readPe(file);
    return std::nullopt;
}
