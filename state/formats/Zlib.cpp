// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zlib.h"

#include "SaveFormat.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Zlib {

namespace {

// Packs and unpacks whole save states in memory with zlib, as bare zlib streams or as single gzip
// members. Each call gets its entire input at once and gives back the finished bytes, or throws a
// FormatError worded for the user. When inflating, the output may run one byte past the permitted
// size, which tells an overlong stream from one cut short. zlib's own state is released before the
// outcome is judged, so the throws that follow have nothing of it to free.
Bytef *bytes(const char *data)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(data));
}

} // namespace

QByteArray inflateExactly(QByteArrayView data, qint64 size)
{
    // Checked before the buffer is made, since a damaged size field could otherwise ask for a
    // negative or huge one.
    if (size < 0 || size > MaxStateSize)
        throw FormatError(QStringLiteral("a stated size of %1 bytes").arg(size));
    // avail_in is a uInt: the cast below would silently drop the high bits of a greater length.
    if (data.size() > std::numeric_limits<uInt>::max())
        throw FormatError(QStringLiteral("the compressed data is too long"));
    QByteArray out(size, Qt::Uninitialized);
    // One byte to spare, so that a stream longer than stated shows as such.
    char spare = 0;
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        throw FormatError(QStringLiteral("zlib cannot start"));
    z.next_in = bytes(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = bytes(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    // The buffer is full but the stream has not ended. With a stated size of 100, one more byte
    // brings total_out to 101, which proves the stream too long; if no byte comes, the input ran
    // out.
    if (status == Z_BUF_ERROR && z.avail_out == 0) {
        z.next_out = bytes(&spare);
        z.avail_out = 1;
        status = inflate(&z, Z_FINISH);
    }
    const uLong produced = z.total_out;
    const uInt left = z.avail_in;
    inflateEnd(&z);
    // Tested before the status, because a stream stopped at the spare byte has usually not reached
    // its end and would be reported as ending early.
    if (produced > static_cast<uLong>(size))
        throw FormatError(QStringLiteral("the compressed data holds more than the stated %1 bytes").arg(size));
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT)
        throw FormatError(QStringLiteral("the compressed data is damaged"));
    if (status != Z_STREAM_END)
        throw FormatError(endsEarly(QStringLiteral("the compressed data ends early")));
    if (produced != static_cast<uLong>(size))
        throw FormatError(QStringLiteral("the compressed data holds %1 bytes, not the stated %2").arg(produced).arg(size));
    if (left != 0)
        throw FormatError(QStringLiteral("%1 bytes follow the compressed data").arg(left));
    return out;
}

QByteArray compress(QByteArrayView data, int level)
{
    // The bound covers the worst case, so one call is enough. length goes in as the room available
    // and comes back as the bytes used.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(bytes(out.data()), &length, bytes(data.data()), static_cast<uLong>(data.size()), level) != Z_OK)
        throw FormatError(QStringLiteral("zlib cannot compress the state"));
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

QByteArray gunzip(QByteArrayView data, qint64 limit)
{
    if (data.size() > std::numeric_limits<uInt>::max())
        throw FormatError(QStringLiteral("the compressed data is too long"));
    z_stream z = {};
    // 16 + 15: gzip only, with its header and trailer checked.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        throw FormatError(QStringLiteral("zlib cannot start"));
    z.next_in = bytes(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    // The trailer's length, where it is one the limit allows, else a state is
    // rarely more than four times its gzip: a first size only, which zlib's own
    // check of the trailer confirms. One byte past it shows a stream that holds more.
    const qint64 stated = data.size() >= 18 ? qFromLittleEndian<quint32>(data.data() + data.size() - 4) : -1;
    // For 10,000 bytes of input this gives 65,536, for 100,000 it gives 400,000, and at no time
    // more than limit + 1.
    const qint64 guessed = std::min<qint64>(limit + 1, std::max<qint64>(4 * data.size(), 64 * 1024));
    QByteArray out(stated >= 0 && stated < limit ? stated + 1 : guessed, Qt::Uninitialized);
    int status = Z_OK;
    for (;;) {
        // Worked out anew at each turn, as resize() may move the buffer; total_out says where the
        // output goes on.
        z.next_out = bytes(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - static_cast<qint64>(z.total_out));
        status = inflate(&z, Z_FINISH);
        // Only a full buffer is worth enlarging. Z_BUF_ERROR with room left means that the input
        // ran out, and a buffer of limit + 1 bytes has already shown what it was made to show.
        if (status != Z_BUF_ERROR || z.avail_out != 0 || out.size() > limit)
            break;
        out.resize(std::min<qint64>(limit + 1, 2 * out.size()));
    }
    const qint64 produced = static_cast<qint64>(z.total_out);
    const uInt left = z.avail_in;
    const QString message = z.msg ? QString::fromLatin1(z.msg) : QString();
    inflateEnd(&z);
    if (produced > limit)
        throw FormatError(QStringLiteral("the compressed data holds more than %1 bytes").arg(limit));
    if (status == Z_DATA_ERROR) {
        // zlib reports a wrong checksum, length or header with the same status, so only its
        // message tells them apart.
        if (message == QLatin1String("incorrect data check"))
            throw FormatError(QStringLiteral("the gzip checksum does not match the data"));
        if (message == QLatin1String("incorrect length check"))
            throw FormatError(QStringLiteral("the gzip length does not match the data"));
        if (message == QLatin1String("incorrect header check") || message == QLatin1String("unknown compression method")
            || message == QLatin1String("unknown header flags set") || message == QLatin1String("header crc mismatch"))
            throw FormatError(QStringLiteral("the gzip header is damaged"));
        throw FormatError(QStringLiteral("the compressed data is damaged"));
    }
    if (status != Z_STREAM_END)
        throw FormatError(endsEarly(QStringLiteral("the compressed data ends early")));
    // inflate() stops at the end of the first member, so a second one joined to it counts as left
    // over too.
    if (left != 0)
        throw FormatError(QStringLiteral("%1 bytes follow the compressed data").arg(left));
    out.truncate(produced);
    return out;
}

QByteArray gzip(QByteArrayView data, int level)
{
    z_stream z = {};
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw FormatError(QStringLiteral("zlib cannot compress the state"));
    // The header names Unix (3) as its system on every platform, as the emulators'
    // states here have it: zlib would put its own build's there (10 on Windows).
    gz_header header = {};
    header.os = 3;
    // zlib keeps the pointer, not a copy: header has to exist until deflate() has written it.
    deflateSetHeader(&z, &header);
    // Asked for after the header is set, so that the bound takes the gzip wrapping into account
    // and a single Z_FINISH call can complete the member.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    z.next_in = bytes(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = bytes(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw FormatError(QStringLiteral("zlib cannot compress the state"));
    out.truncate(static_cast<qsizetype>(produced));
    return out;
}

} // namespace Zlib
