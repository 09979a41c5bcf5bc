#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ExclusiveFile.h"

// Failures of the file routines. what() holds the message shown to the user, in UTF-8.
class EStreamError : public std::runtime_error
{
public:
    explicit EStreamError(const QString &message);
    QString message() const;
};

// The file is missing, is no regular file, cannot be opened in the mode asked for,
// or is held by another program.
class EFOpenError : public EStreamError
{
public:
    explicit EFOpenError(const QString &fileName);
};

class EReadError : public EStreamError
{
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError
{
    using EStreamError::EStreamError;
};

// One byte in place: each call opens the existing file for itself alone, moves the
// byte and closes the file again, on every path. Nothing is cached. Anything but a
// regular file is refused without being opened.

// The byte at Offset, 0-255. Throws EFOpenError, or EReadError when the file
// ends at or before Offset.
int ReadByteAt(qint64 Offset, const QString &FileName);

// What WriteByteAt stores; anything else it skips.
inline bool IsByte(int value)
{
    return value >= 0 && value <= 255;
}

// Stores Value at Offset. A Value outside 0-255 stores nothing and leaves the file
// unopened. The file is never created, truncated or lengthened: an Offset at or
// past its end throws EWriteError.
void WriteByteAt(qint64 Offset, const QString &FileName, int Value);

// Tests reach in here, between the moment a routine has found its file and the
// moment it opens it, to change the file under it or to fail the transfer. Offset
// is the byte about to move, or the first offset that checkWritable checks.
enum class Transfer { Check, Read, Write };
using TransferHook = std::function<void(Transfer transfer, qint64 offset)>;
void SetTransferHook(TransferHook hook);

// The file one pass of transfers works on. Its first transfer notes which file the
// name leads to; every later one refuses any other file found under that name (the
// emulator saving through a new file renamed over the old one), so a pass never
// spreads over two files. It holds no handle between transfers.
class PassFile
{
public:
    explicit PassFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    int readByteAt(qint64 offset);
    void writeByteAt(qint64 offset, int value);

    // Opens the file as a write does and throws what the first write of these
    // offsets, in this order, would throw if it failed: a pass that checks first
    // writes either all its bytes or none, short of a change in between.
    void checkWritable(const std::vector<qint64> &offsets);

private:
    void open(ExclusiveFile &file, Transfer transfer, qint64 offset);

    QString m_fileName;
    std::optional<FileIdentity> m_identity;
};
