// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SaveFormat.h"

// Nestopia's save-state data, which standalone Nestopia keeps as a file of its own
// and RetroArch's Nestopia core hands to RetroArch: a tree of chunks (4-byte id,
// u32 length, payload) under one "NST\x1a" chunk. The console's RAM is chunk
// CPU/RAM, the cartridge's work RAM chunk IMG/MPR/WRM. Their payload starts with a
// flag: 0, the memory follows as it is; 1, a zlib stream of it fills the rest.
//
// Decoded, a compressed memory chunk keeps its flag 1 and holds the memory as it
// is, with its length and those of the chunks above it to match: every other byte
// is the data's own, and encoding compresses those chunks again.
namespace Nestopia {

inline const QByteArray Signature("NST\x1a", 4);

inline bool isData(const QByteArray &head)
{
    return head.startsWith(Signature);
}

struct Data
{
    QByteArray bytes; // decoded as above
    Layout layout;    // in bytes
    bool compressed = false;
};

// data, which must be nothing but the NST chunk. Throws FormatError.
Data decode(const QByteArray &data);

// decoded as Nestopia keeps it, its compressed chunks compressed again. Throws
// FormatError.
QByteArray encode(const QByteArray &decoded);

} // namespace Nestopia
