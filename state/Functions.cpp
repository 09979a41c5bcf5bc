// SPDX-License-Identifier: GPL-3.0-or-later
#include "Functions.h"

#include "PassFile.h"

// Moves each byte through its own temporary PassFile, so successive calls may reach different
// files.
int ReadByteAt(qint64 Offset, const QString &FileName)
{
    return PassFile(FileName).readByteAt(Offset);
}

void WriteByteAt(qint64 Offset, const QString &FileName, int Value)
{
    // For -1 even a missing file throws nothing.
    PassFile(FileName).writeByteAt(Offset, Value);
}
