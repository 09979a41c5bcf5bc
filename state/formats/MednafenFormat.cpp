// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "ByteReader.h"
#include "Zlib.h"

#include <set>

// Mednafen (.mc0-.mc9, the auto-save .mca): gzip-compressed, as Mednafen saves by
// default, or raw. A 32-byte header: "MDFNSVST", u64 time, u32 version, u32 total
// length of the state from the header on (bit 31 flags multi-byte variables stored
// big-endian), u32 preview width and height. Then the preview, width × height × 3
// bytes, then sections (32-byte name padded with NULs, u32 size) of variables (u8
// name length, name, u32 size, data). The console's RAM is variable RAM of section
// CPU, the mapper's work RAM variable WRAM of section MAPR: byte arrays, which the
// endianness flag leaves as they are.
namespace {

constexpr qint64 HeaderSize = 32;
constexpr qint64 SectionHeader = 36;
constexpr quint32 BigEndianFlag = 0x80000000u;
constexpr quint32 OldestVersion = 0x900; // as Mednafen checks
constexpr int GzipLevel = 6;             // Mednafen's default

const QByteArray GzipMagic("\x1f\x8b");

bool isGzip(const QByteArray &head)
{
    return head.startsWith(GzipMagic);
}

// A name as Mednafen compares it: up to its first NUL.
QByteArrayView nameOf(QByteArrayView name)
{
    const qsizetype end = name.indexOf('\0');
    return end < 0 ? name : name.first(end);
}

Layout walk(const QByteArray &bytes)
{
    ByteReader state(bytes);
    state.need(HeaderSize, QStringLiteral("the header"));
    state.skip(16); // magic, time
    const quint32 version = state.u32();
    if (version < OldestVersion || version >= 0x80000000u)
        throw FormatError(QStringLiteral("an unknown version 0x%1").arg(version, 0, 16));
    const qint64 total = state.u32() & ~BigEndianFlag;
    if (total != bytes.size())
        throw FormatError(QStringLiteral("the header gives %1 bytes of state, the state holds %2").arg(total).arg(bytes.size()));
    // Up to 2^64 pixels: counted unsigned, and compared before the 3 bytes each.
    const quint64 pixels = quint64(state.u32()) * state.u32();
    if (pixels > quint64(state.left()) / 3)
        throw FormatError(QStringLiteral("the preview runs past the end of the state"));
    state.skip(static_cast<qint64>(pixels) * 3);
    OneMemory ram(QStringLiteral("variable"), QStringLiteral("CPU/RAM"), Status::ConsoleRamSize);
    OneMemory wram(QStringLiteral("variable"), QStringLiteral("MAPR/WRAM"), Status::WorkRamSize);
    std::set<QByteArray> sections;
    while (!state.atEnd()) {
        state.need(SectionHeader, QStringLiteral("a section header"));
        const QByteArrayView name = nameOf(state.bytes(32));
        ByteReader section = state.child(state.u32(), QStringLiteral("section"), name);
        // Mednafen refuses a state that has one twice.
        if (!sections.insert(name.toByteArray()).second)
            throw FormatError(QStringLiteral("two %1 sections").arg(printable(name)));
        // Of the memories' sections, which one: the names of the others' variables need no look.
        OneMemory *memory = name == "CPU" ? &ram : name == "MAPR" ? &wram : nullptr;
        const QByteArrayView wanted = memory == &ram ? QByteArrayView("RAM") : QByteArrayView("WRAM");
        while (!section.atEnd()) {
            const qint64 nameLength = static_cast<unsigned char>(bytes[section.pos()]);
            section.need(1 + nameLength + 4, QStringLiteral("a variable header"));
            section.skip(1);
            const QByteArrayView variable = section.bytes(nameLength);
            const ByteReader data = section.child(section.u32(), QStringLiteral("variable"), variable);
            if (memory && nameOf(variable) == wanted)
                memory->found(data.pos(), data.left());
        }
    }
    return layoutOf(ram, wram);
}

class MednafenFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("Mednafen"); }
    // The slots, and the state it saves when a game ends.
    QStringList patterns() const override { return {QStringLiteral("*.mc[0-9]"), QStringLiteral("*.mca")}; }
    // The older magic is as long as the head: a shorter look takes such a state
    // for a NESten one.
    const std::vector<QByteArray> &signatures() const override
    {
        static const std::vector<QByteArray> signatures = {QByteArrayLiteral("MDFNSVST"),
                                                           QByteArrayLiteral("MEDNAFENSVESTATE")};
        return signatures;
    }

    // Mednafen reads its states through zlib's gzread(), which takes gzip and raw
    // files alike; gzip's own signature is no one format's.
    const std::vector<QByteArray> &starts() const override
    {
        static const std::vector<QByteArray> starts = [this] {
            std::vector<QByteArray> all = signatures();
            all.push_back(GzipMagic);
            return all;
        }();
        return starts;
    }

    Decoded decode(const QByteArray &file) const override
    {
        const bool compressed = isGzip(file);
        QByteArray bytes = compressed ? Zlib::gunzip(file, MaxStateSize) : file;
        if (compressed && !StartsWithOne(bytes, signatures()))
            throw FormatError(QStringLiteral("the gzip-compressed data is not a Mednafen save state"));
        Decoded state;
        state.layout = walk(bytes);
        state.bytes = std::move(bytes);
        if (!compressed)
            state.inPlaceAt = 0;
        return state;
    }

    QByteArray encode(const QByteArray &file, const QByteArray &decoded) const override
    {
        return isGzip(file) ? Zlib::gzip(decoded, GzipLevel) : decoded;
    }
};

} // namespace

const SaveFormat &MednafenStates()
{
    static const MednafenFormat format;
    return format;
}
