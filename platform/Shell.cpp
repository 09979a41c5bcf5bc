// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace Shell {

namespace {

bool DesktopOpen(const QString &address)
{
    // The desktop's handler, never a command line built from the address.
    const QUrl url(address);
    return url.isValid() && QDesktopServices::openUrl(url);
}

OpenHook &CurrentHook()
{
    static OpenHook hook;
    return hook;
}

} // namespace

bool Open(const QString &address)
{
    const OpenHook &hook = CurrentHook();
    return hook ? hook(address) : DesktopOpen(address);
}

void SetOpenHook(OpenHook hook)
{
    CurrentHook() = std::move(hook);
}

} // namespace Shell
