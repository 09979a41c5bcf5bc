// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StreamErrors.h"

#include <QString>

// One byte in place: each call opens the existing file for itself alone, moves the
// byte and closes the file again, on every path. Nothing is cached. Anything but a
// regular file is refused without being opened.

// The byte at Offset, 0-255. Throws EFOpenError, or EReadError when the file
// ends at or before Offset.
int ReadByteAt(qint64 Offset, const QString &FileName);

// Stores Value at Offset. A Value outside 0-255 stores nothing and leaves the file
// unopened. The file is never created, truncated or lengthened: an Offset at or
// past its end throws EWriteError.
void WriteByteAt(qint64 Offset, const QString &FileName, int Value);
