// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zlib.h"

#include "SaveFormat.h"

#include <zlib.h>

#include <limits>

namespace Zlib {

namespace {

Bytef *bytes(const char *data)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(data));
}

} // namespace

QByteArray inflateExactly(QByteArrayView data, qint64 size)
{
    if (size < 0 || size > MaxStateSize)
        throw FormatError(QStringLiteral("a stated size of %1 bytes").arg(size));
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
    if (status == Z_BUF_ERROR && z.avail_out == 0) {
        z.next_out = bytes(&spare);
        z.avail_out = 1;
        status = inflate(&z, Z_FINISH);
    }
    const uLong produced = z.total_out;
    const uInt left = z.avail_in;
    inflateEnd(&z);
    if (produced > static_cast<uLong>(size))
        throw FormatError(QStringLiteral("the compressed data holds more than the stated %1 bytes").arg(size));
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT)
        throw FormatError(QStringLiteral("the compressed data is damaged"));
    if (status != Z_STREAM_END)
        throw FormatError(QStringLiteral("the compressed data ends early"));
    if (produced != static_cast<uLong>(size))
        throw FormatError(QStringLiteral("the compressed data holds %1 bytes, not the stated %2").arg(produced).arg(size));
    if (left != 0)
        throw FormatError(QStringLiteral("%1 bytes follow the compressed data").arg(left));
    return out;
}

QByteArray compress(QByteArrayView data, int level)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(bytes(out.data()), &length, bytes(data.data()), static_cast<uLong>(data.size()), level) != Z_OK)
        throw FormatError(QStringLiteral("zlib cannot compress the state"));
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

} // namespace Zlib
