#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace {

bool DesktopOpen(const QString &address)
{
    // The desktop's handler, never a command line built from the address.
    const QUrl url(address);
    return url.isValid() && QDesktopServices::openUrl(url);
}

Opener &CurrentOpener()
{
    static Opener opener;
    return opener;
}

} // namespace

bool ShellOpen(const QString &address)
{
    const Opener &opener = CurrentOpener();
    return opener ? opener(address) : DesktopOpen(address);
}

void SetShellOpener(Opener opener)
{
    CurrentOpener() = std::move(opener);
}
