// SPDX-License-Identifier: GPL-3.0-or-later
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
// or is held by another program. The reason, a sentence, where given, is a line
// of its own after "Cannot open file F.".
class EFOpenError : public EStreamError
{
public:
    explicit EFOpenError(const QString &fileName, const QString &reason = QString());
};

class EReadError : public EStreamError
{
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError
{
    using EStreamError::EStreamError;
};
