// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace Shell {

// Hands an address (a web page, a mailto: link, ...) to whatever program the
// desktop has associated with it. True when the desktop took it; false when the
// address is no valid URL or nothing could open it. A refusal is an ordinary
// answer here, not a failure of ours, so callers decide what it means.
bool Open(const QString &address);

// Tests put a recorder here so that no browser or mail program ever starts.
// An empty function brings back the desktop's own handler.
using OpenHook = std::function<bool(const QString &address)>;
void SetOpenHook(OpenHook hook);

} // namespace Shell
