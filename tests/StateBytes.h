// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

// The pieces the tests and the benchmarks build save states of, with zlib's own
// calls, apart from the code under test: little-endian sizes, chunks as FCEUX and
// Nestopia write them, zlib and gzip streams.

namespace StateBytes {

inline QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A 4-byte id (padded with NULs, or cut), its payload's size, the payload.
inline QByteArray chunk(const QByteArray &id, const QByteArray &payload)
{
    return id.leftJustified(4, '\0', true) + u32(quint32(payload.size())) + payload;
}

inline QByteArray zlibStream(const QByteArray &data, int level = Z_DEFAULT_COMPRESSION)
{
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), level);
    out.truncate(qsizetype(length));
    return out;
}

// The one zlib (windowBits 15) or gzip (31) stream that is all of data, inflated;
// empty when it is not one.
inline QByteArray inflated(const QByteArray &data, int windowBits = 15)
{
    z_stream z = {};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return QByteArray();
    QByteArray out(64 * 1024 * 1024, Qt::Uninitialized); // untouched past what inflate writes
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    return whole ? out : QByteArray();
}

// As Mednafen's gzopen(…, "wb6") writes a state.
inline QByteArray gzipped(const QByteArray &data)
{
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    gz_header header = {};
    header.os = 3; // Unix, as Mednafen here writes it, on Windows too
    deflateSetHeader(&z, &header);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

inline QByteArray gunzipped(const QByteArray &file)
{
    return inflated(file, 31);
}

} // namespace StateBytes
