// SPDX-License-Identifier: GPL-3.0-or-later
#include "UrlRecorder.h"

#include <QDesktopServices>

namespace {
// Routes URLs of these schemes from QDesktopServices to the recorder's open() slot until its
// destructor unregisters them.
const char *const schemes[] = {"http", "https", "mailto", "file"};
}

UrlRecorder::UrlRecorder()
{
    // Qt keeps one handler per scheme, so a later recorder displaces an earlier one.
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}
