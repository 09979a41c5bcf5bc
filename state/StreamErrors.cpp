// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamErrors.h"

EStreamError::EStreamError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString EStreamError::message() const
{
    // The constructor's toStdString() stored UTF-8, so decoding what() as UTF-8 gives back the
    // same text, including a file name with letters outside ASCII.
    return QString::fromUtf8(what());
}

EFOpenError::EFOpenError(const QString &fileName, const QString &reason)
    : EStreamError(reason.isEmpty() ? QStringLiteral("Cannot open file %1").arg(fileName)
                                    : QStringLiteral("Cannot open file %1.\n%2").arg(fileName, reason))
{
}
