// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How a failure's message reaches the user, in the error box and on the command
// line alike: with a full stop appended when its last character sorts after '.',
// but for a question's mark.
inline QString FailureText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.') && message.back() != QLatin1Char('?'))
        return message + QLatin1Char('.');
    return message;
}
