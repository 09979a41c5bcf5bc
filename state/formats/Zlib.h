// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// zlib streams, as the emulators write them with zlib's own calls. Failures are
// FormatErrors.
namespace Zlib {

// what, said of a compressed state that ends before its data does: the emulator
// may not have finished writing it, which a player meets more often than a
// broken file, and a moment later it is whole.
inline QString endsEarly(const QString &what)
{
    return what + QStringLiteral("; the emulator may still be writing it: try again in a moment");
}

// The one zlib stream that is all of data, inflated: it must come to exactly size
// bytes, and end where data ends.
QByteArray inflateExactly(QByteArrayView data, qint64 size);

// data as zlib's compress2() at level makes it.
QByteArray compress(QByteArrayView data, int level);

// The one gzip member that is all of data, inflated: at most limit bytes, its CRC-32
// and length as the trailer gives them, and nothing after it.
QByteArray gunzip(QByteArrayView data, qint64 limit);

// data as one gzip member, as gzopen()'s "wb<level>" writes it: the header zlib
// makes (no name, no time), deflate at level, CRC-32 and length.
QByteArray gzip(QByteArrayView data, int level);

} // namespace Zlib
