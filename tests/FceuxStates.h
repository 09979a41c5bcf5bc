// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExampleStatus.h"
#include "StateBytes.h"

#include <QByteArray>

// FCEUX save states made up in a test, laid out as FCEUX 2.6 writes them. The
// console RAM and work RAM carry a pattern in which every byte differs from its
// neighbours, with the example status in its fields.

namespace Fceux {

using StateBytes::chunk;
using StateBytes::inflated;
using StateBytes::u32;
using StateBytes::zlibStream;

// A size field of a file, read a byte at a time: whatever the file's length.
inline quint32 u32At(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

inline QByteArray section(int type, const QByteArray &body)
{
    return QByteArray(1, char(type)) + u32(quint32(body.size())) + body;
}

inline QByteArray pattern(int size, int step)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * step + 3) % 251);
    return bytes;
}

// The console RAM and work RAM with lives 5, suit 3, coins 42, cards 1, 0, 3
// and items 0-13, 0-13.
inline QByteArray consoleRam()
{
    QByteArray ram = pattern(0x800, 7);
    putExampleConsoleRam(ram, 0);
    return ram;
}

inline QByteArray workRam()
{
    QByteArray ram = pattern(0x2000, 13);
    putExampleWorkRam(ram, 0);
    return ram;
}

// Sections 1 (CPU), 2, 3, 8 (the screen, a blob) and 16 (the mapper). The RAM
// chunk's data starts at byte 41 of the payload and the WRAM chunk's at 4450;
// with a movie section first, both 23 bytes later.
inline QByteArray payload(bool withMovie = false)
{
    QByteArray p;
    if (withMovie)
        p += section(7, QByteArray("movie data", 10) + u32(0xFFFFFFFF) + QByteArray(4, 'm')); // raw bytes, no chunks
    p += section(1, chunk("PC", QByteArray(2, '\x80')) + chunk("A", "\x01") + chunk("X", "\x02")
                        + chunk("RAM", consoleRam()));
    p += section(2, chunk("JAMM", QByteArray(1, '\0')) + chunk("IQLB", u32(0)));
    p += section(3, chunk("NTAR", pattern(0x800, 5)));
    p += section(8, pattern(256, 11));
    p += section(16, chunk("WRAM", workRam()) + chunk("IRQC", "\x07"));
    return p;
}

constexpr quint32 Version = 20605; // 2.6.5

inline QByteArray file(const QByteArray &payload, bool compressed)
{
    if (!compressed)
        return "FCSX" + u32(quint32(payload.size())) + u32(Version) + u32(0xFFFFFFFF) + payload;
    const QByteArray stream = zlibStream(payload);
    return "FCSX" + u32(quint32(payload.size())) + u32(Version) + u32(quint32(stream.size())) + stream;
}

// What a compressed file holds, inflated; empty when it is no such file.
inline QByteArray payloadOf(const QByteArray &file)
{
    if (file.size() < 16 || !file.startsWith("FCSX"))
        return QByteArray();
    const quint32 size = u32At(file, 4);
    const quint32 stored = u32At(file, 12);
    if (stored == 0xFFFFFFFF)
        return file.mid(16);
    if (stored != quint32(file.size() - 16))
        return QByteArray();
    const QByteArray payload = inflated(file.mid(16));
    return payload.size() == qsizetype(size) ? payload : QByteArray();
}

} // namespace Fceux
