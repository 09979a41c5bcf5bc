#pragma once

#include <QString>

#include <stdexcept>

// Failures of the file routines. what() holds the message shown to the user, in UTF-8.
class EStreamError : public std::runtime_error
{
public:
    explicit EStreamError(const QString &message);
    QString message() const;
};

// The file is missing, is no regular file, cannot be opened in the mode asked for,
// or is held by another locker.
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

// One byte in place: each call opens the existing file exclusively, seeks, moves
// the byte and closes the file again, on every path. Nothing is cached.

// The byte at Offset, 0-255. Throws EFOpenError, or EReadError when the file
// ends at or before Offset.
int ReadByteAt(qint64 Offset, const QString &FileName);

// Stores Value at Offset. A Value outside 0-255 stores nothing and leaves the file
// unopened. The file is never created, truncated or lengthened: an Offset at or
// past its end throws EWriteError.
void WriteByteAt(qint64 Offset, const QString &FileName, int Value);
