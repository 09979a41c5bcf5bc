// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// zlib streams, as the emulators write them with zlib's own calls. Failures are
// FormatErrors.
namespace Zlib {

// The one zlib stream that is all of data, inflated: it must come to exactly size
// bytes, and end where data ends.
QByteArray inflateExactly(QByteArrayView data, qint64 size);

// data as zlib's compress2() at level makes it.
QByteArray compress(QByteArrayView data, int level);

} // namespace Zlib
