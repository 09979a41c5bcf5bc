// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "ByteReader.h"

// Mesen 0.9.x (.mst), and the data RetroArch's Mesen core hands RetroArch, which is
// the same. Never compressed: Mesen writes its header and then each part of the
// console as it streams it.
//
// Header: "MST", u32 emulator version (0x000909 is 0.9.9), u32 format version,
// u16 mapper, u8 submapper, the ROM's SHA-1 as 40 hex digits, u32 length and the
// ROM's name. Then the console's parts in a fixed order, each a u32 size and as
// many bytes: CPU, PPU, memory manager, APU, control manager, mapper, HD audio.
// A part is a run of blocks, each a u32 size, the same size again as the length
// of the byte array that holds it, and those bytes. An array inside a block is a
// u32 element count and its elements.
//
// The console's RAM is the memory manager's one array. The mapper's second block
// starts with its mirroring (u32), then its CHR RAM, work RAM, save RAM and
// nametable RAM arrays and its memory map: for each 256-byte page of the CPU's
// address space its offset (i32), then for each of the PPU's, then again for each
// of the CPU's the kind of memory (i32: ROM, save RAM, work RAM). The cartridge's
// RAM at $6000 is the one the map puts there.
namespace {

constexpr quint32 FormatVersion = 13; // Mesen 0.9.x's last, and the one walked here
const QString Parts[] = {QStringLiteral("CPU"), QStringLiteral("PPU"), QStringLiteral("memory manager"),
                         QStringLiteral("APU"), QStringLiteral("control manager"), QStringLiteral("mapper"),
                         QStringLiteral("HD audio")};
constexpr int MemoryManager = 2;
constexpr qint64 PrgPages = 0x100;
constexpr quint32 SaveRam = 1; // PrgMemoryType
constexpr quint32 WorkRam = 2;
constexpr int Mapper = 5;

ByteReader block(ByteReader &part, int number)
{
    const QString name = QStringLiteral("block %1 of %2").arg(number).arg(part.region());
    part.need(8, QStringLiteral("the header of %1").arg(name));
    const qint64 size = part.u32();
    const qint64 length = part.u32();
    // Mesen reads the array that holds the block as far as the block's size.
    if (length != size)
        throw FormatError(QStringLiteral("%1 gives %2 bytes and its array %3").arg(name).arg(size).arg(length));
    return part.child(size, name);
}

// An array of elements of size bytes each, moved past.
ByteReader array(ByteReader &block, const QString &what, qint64 size = 1)
{
    const QString name = QStringLiteral("array %1").arg(what);
    block.need(4, QStringLiteral("the size of %1").arg(name));
    return block.child(block.u32() * size, name);
}

// The cartridge's RAM in the mapper's second block: the one of its work RAM and
// save RAM that its memory map puts at $6000-$7FFF, as 32 pages of 256 bytes in
// order from its start.
void mapper(ByteReader &block, OneMemory &workRam)
{
    block.need(4, QStringLiteral("the mirroring"));
    block.skip(4);
    array(block, QStringLiteral("CHR RAM"));
    const ByteReader work = array(block, QStringLiteral("work RAM"));
    const ByteReader save = array(block, QStringLiteral("save RAM"));
    array(block, QStringLiteral("nametable RAM"));
    ByteReader offsets = array(block, QStringLiteral("PRG offsets"), 4);
    array(block, QStringLiteral("CHR offsets"), 4);
    ByteReader types = array(block, QStringLiteral("PRG memory types"), 4);
    if (offsets.left() != PrgPages * 4 || types.left() != PrgPages * 4)
        throw FormatError(QStringLiteral("the mapper's memory map is not of %1 pages").arg(PrgPages));
    offsets.skip(0x60 * 4);
    types.skip(0x60 * 4);
    std::optional<quint32> type;
    for (quint32 page = 0; page < 0x20; ++page) {
        const quint32 pageType = types.u32();
        if (offsets.u32() != page * 0x100 || (type && pageType != *type) || (pageType != SaveRam && pageType != WorkRam))
            throw FormatError(QStringLiteral("the mapper puts no 8 KiB of its RAM at $6000"));
        type = pageType;
    }
    const ByteReader &memory = *type == WorkRam ? work : save;
    workRam.found(memory.pos(), memory.left());
}

Layout walk(const QByteArray &data)
{
    ByteReader state(data, QStringLiteral("the data"));
    state.need(11, QStringLiteral("the header"));
    state.skip(3);
    const quint32 emulator = state.u32();
    const quint32 format = state.u32();
    if (emulator >> 16 != 0)
        throw FormatError(QStringLiteral("an unknown emulator version %1.%2.%3")
                              .arg(emulator >> 16).arg(emulator >> 8 & 0xFF).arg(emulator & 0xFF));
    if (format != FormatVersion)
        throw FormatError(QStringLiteral("an unknown format version %1").arg(format));
    state.need(2 + 1 + 40 + 4, QStringLiteral("the header"));
    state.skip(2 + 1 + 40); // mapper, submapper, SHA-1
    state.child(state.u32(), QStringLiteral("the ROM's name"));

    OneMemory ram(QStringLiteral("array"), QStringLiteral("internal RAM"), Status::ConsoleRamSize);
    OneMemory workRam(QStringLiteral("array"), QStringLiteral("RAM at $6000"), Status::WorkRamSize);
    for (int index = 0; index < int(std::size(Parts)); ++index) {
        state.need(4, QStringLiteral("the size of part %1").arg(Parts[index]));
        ByteReader part = state.child(state.u32(), QStringLiteral("part %1").arg(Parts[index]));
        for (int number = 1; !part.atEnd(); ++number) {
            ByteReader inner = block(part, number);
            if (index == MemoryManager && number == 1) {
                const ByteReader internal = array(inner, QStringLiteral("internal RAM"));
                ram.found(internal.pos(), internal.left());
            } else if (index == Mapper && number == 2) {
                mapper(inner, workRam);
            }
        }
    }
    // RetroArch's core hands over a buffer of a fixed size, its data followed by
    // zeros; anything else after the parts (a second console's) is not walked.
    for (qint64 at = state.pos(); at < data.size(); ++at) {
        if (data[at] != '\0') {
            state.expectEnd(QStringLiteral("part HD audio"));
            break;
        }
    }
    return layoutOf(ram, workRam);
}

class MesenFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("Mesen"); }
    // As in Mesen 0.9's .mst files.
    QString retroArchCore() const override { return QStringLiteral("Mesen"); }

    QStringList patterns() const override { return {QStringLiteral("*.mst")}; }
    const std::vector<QByteArray> &signatures() const override
    {
        static const std::vector<QByteArray> signatures = {QByteArrayLiteral("MST")};
        return signatures;
    }

    Decoded decode(const QByteArray &file) const override
    {
        return {file, walk(file), 0};
    }

    QByteArray encode(const QByteArray &, const QByteArray &decoded) const override { return decoded; }
};

} // namespace

const SaveFormat &MesenStates()
{
    static const MesenFormat format;
    return format;
}
