// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExampleStatus.h"
#include "StateBytes.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

// Mednafen, RetroArch, Nestopia and Mesen states for the tests: the fixtures the real
// emulators made of the test cartridge, taken apart and put together here with
// zlib's own calls, apart from the code under test.
//
// Where the fixtures keep the memories, as the emulators wrote them:
// - Mednafen (raw, or once gunzipped; 14401 bytes): console RAM from byte 386,
//   work RAM from byte 6087.
// - RetroArch (plain, or once the RZIP is undone; 13328 bytes): RASTATE, block
//   MEM from byte 8 with the Nestopia data (13301 bytes) from byte 16, END at
//   13320. In the Nestopia data: console RAM from byte 56 (chunk CPU/RAM at 47,
//   its flag at 55), work RAM from byte 4887 (chunk IMG/MPR/WRM at 4878, its flag
//   at 4886); in the RetroArch state both 16 bytes later, 72 and 4903.
// - RetroArch with FCEUmm (plain, or once the RZIP is undone; 13864 bytes):
//   RASTATE, block MEM from byte 8 with FCE Ultra's data (13837 bytes: "FCS\xff",
//   its 16-byte header, then the chunks) from byte 16, END at 13856. Console RAM
//   from byte 109 (chunk RAM of section 1), work RAM from byte 5566 (chunk WRAM of
//   section 16).
// - Mesen 0.9's own state (25723 bytes), the data of RetroArch's Mesen core up to
//   the end of its last part: header, then the parts' sizes at 66 (CPU), 128 (PPU),
//   629 (memory manager), 2693 (APU), 3156 (control manager), 3342 (mapper) and
//   25719 (HD audio). Console RAM from byte 645 (block size at 633, its array's at
//   637, the RAM array's at 641); work RAM from byte 3375 (the mapper's second
//   block at 3355, its work RAM array's size at 3371). RetroArch's Mesen state
//   (plain, or once the RZIP is undone; 52248 bytes) holds that data from byte 16
//   in a MEM block of 52224 bytes, zeros after it: both memories 16 bytes later,
//   661 and 3391.
// - Mesen 2 (10718 bytes): the screen's compressed size at byte 31, the screen
//   from 35, the ROM name's length at 177, the name "status.nes" from 181, the
//   compression flag 1 at 191, the data's size (23277) at 192, the compressed
//   size (10518) at 196, the zlib stream from 200. In the data: console RAM from
//   byte 2403 (the value memoryManager.internalRam), work RAM from byte 8231
//   (mapper.workRam, its name at 8212), the empty mapper.saveRam's name at 16423.

namespace More {

inline QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(QUILLBORNE_MORE_FIXTURES "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using StateBytes::chunk;
using StateBytes::gunzipped;
using StateBytes::gzipped;
using StateBytes::inflated;
using StateBytes::u32;
using StateBytes::zlibStream;

inline QByteArray withU32(QByteArray bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

inline QByteArray withByte(QByteArray bytes, qsizetype at, int value)
{
    bytes[at] = char(value);
    return bytes;
}

// What the test cartridge writes: from $0200 of the console RAM and in all of the
// work RAM each byte is the low byte of its address EOR its page, then lives 5,
// suit 3, coins 42, cards 1 0 3 and item i = i mod 14.
inline QByteArray cartridgeConsoleRam()
{
    QByteArray ram(0x600, '\0');
    for (int a = 0x200; a < 0x800; ++a)
        ram[a - 0x200] = char((a & 0xFF) ^ (a >> 8));
    putExampleConsoleRam(ram, -0x200);
    return ram;
}

inline QByteArray cartridgeWorkRam()
{
    QByteArray ram(0x2000, '\0');
    for (int a = 0x6000; a < 0x8000; ++a)
        ram[a - 0x6000] = char((a & 0xFF) ^ (a >> 8));
    putExampleWorkRam(ram, 0);
    return ram;
}

// RZIP chunks of data, each a zlib stream at level 6 as RetroArch writes them.
inline QByteArray rzipChunks(const QByteArray &data, qsizetype chunkSize)
{
    QByteArray out;
    for (qsizetype at = 0; at < data.size(); at += chunkSize) {
        const QByteArray stream = zlibStream(data.mid(at, chunkSize), 6);
        out += u32(quint32(stream.size())) + stream;
    }
    return out;
}

inline QByteArray rzipHeader(quint32 chunkSize, quint64 total)
{
    QByteArray header("#RZIPv\x01#");
    header += u32(chunkSize);
    header += u32(quint32(total)) + u32(quint32(total >> 32));
    return header;
}

inline QByteArray rzipped(const QByteArray &data, quint32 chunkSize = 128 * 1024)
{
    return rzipHeader(chunkSize, quint64(data.size())) + rzipChunks(data, chunkSize);
}

// What an RZIP file holds; empty when it is no such file.
inline QByteArray unrzipped(const QByteArray &file)
{
    if (file.size() < 20 || !file.startsWith("#RZIPv\x01#"))
        return QByteArray();
    const qsizetype total = qsizetype(qFromLittleEndian<quint64>(file.constData() + 12));
    QByteArray out;
    for (qsizetype at = 20; at + 4 <= file.size();) {
        const qsizetype size = qFromLittleEndian<quint32>(file.constData() + at);
        out += inflated(file.mid(at + 4, size));
        at += 4 + size;
    }
    return out.size() == total ? out : QByteArray();
}

// A memory chunk's payload as Nestopia writes it, with or without compression.
inline QByteArray memoryPayload(const QByteArray &memory, bool compressed)
{
    return compressed ? '\x01' + zlibStream(memory, Z_BEST_COMPRESSION) : '\0' + memory;
}

// The fixture's Nestopia data with ram and workRam as whole chunks in place of its
// own CPU/RAM and IMG/MPR/WRM chunks; every other chunk as RetroArch's Nestopia
// core wrote it.
inline QByteArray nestopiaData(const QByteArray &ramChunk, const QByteArray &workRamChunk)
{
    const QByteArray data = fixture(QStringLiteral("retroarch/status-plain.state")).mid(16, 13301);
    const QByteArray cpu = chunk("CPU", data.mid(32, 15) + ramChunk + data.mid(2104, 29)); // REG, RAM, FRM, CLK
    const QByteArray image = chunk("IMG", chunk("MPR", workRamChunk + data.mid(13079, 194)));
    return chunk(QByteArray("NST\x1a", 4), data.mid(8, 16) + cpu + data.mid(2133, 2729) + image + data.mid(13273, 28));
}

// The memories RetroArch's Nestopia core saved in the plain fixture.
inline QByteArray nestopiaRam()
{
    return fixture(QStringLiteral("retroarch/status-plain.state")).mid(72, 0x800);
}

inline QByteArray nestopiaWorkRam()
{
    return fixture(QStringLiteral("retroarch/status-plain.state")).mid(4903, 0x2000);
}

inline QByteArray nestopiaState(bool compressedRam, bool compressedWorkRam)
{
    return nestopiaData(chunk("RAM", memoryPayload(nestopiaRam(), compressedRam)),
                        chunk("WRM", memoryPayload(nestopiaWorkRam(), compressedWorkRam)));
}

// A RetroArch state around core data: RASTATE, MEM, the blocks in between, END.
inline QByteArray rastate(const QByteArray &core, const QByteArray &between = QByteArray())
{
    const QByteArray padding((8 - core.size() % 8) % 8, '\0');
    return "RASTATE\x01" + QByteArray("MEM ") + u32(quint32(core.size())) + core + padding + between
        + QByteArray("END ") + u32(0);
}

// Mesen 2: the file up to its compression flag, and the data, inflated where it
// is compressed; both empty
// when the file is not laid out as the fixture is.
struct Mesen2Parts
{
    QByteArray header;
    QByteArray data;
};

inline Mesen2Parts mesen2Parts(const QByteArray &file)
{
    if (!file.startsWith("MSS") || file.size() < 35)
        return {};
    const qsizetype name = 35 + qsizetype(qFromLittleEndian<quint32>(file.constData() + 31));
    if (file.size() < name + 4)
        return {};
    const qsizetype flag = name + 4 + qsizetype(qFromLittleEndian<quint32>(file.constData() + name));
    if (file.size() > flag && file[flag] == 0)
        return {file.left(flag + 1), file.mid(flag + 1)};
    if (file.size() < flag + 9 || file[flag] != 1)
        return {};
    const QByteArray data = inflated(file.mid(flag + 9));
    if (data.size() != qsizetype(qFromLittleEndian<quint32>(file.constData() + flag + 1)))
        return {};
    return {file.left(flag + 1), data};
}

// The data compressed after header, with zlib's compress2() at level 1.
inline QByteArray mesen2File(const QByteArray &header, const QByteArray &data)
{
    const QByteArray stream = zlibStream(data, 1);
    return header + u32(quint32(data.size())) + u32(quint32(stream.size())) + stream;
}

// The file with its data uncompressed: flag 0 and the data to the end.
inline QByteArray mesen2Uncompressed(const QByteArray &file)
{
    const Mesen2Parts parts = mesen2Parts(file);
    return parts.header.chopped(1) + '\0' + parts.data;
}

// A named value as Mesen 2 stores it.
inline QByteArray mesen2Value(const QByteArray &name, const QByteArray &value)
{
    return name + '\0' + u32(quint32(value.size())) + value;
}

} // namespace More
