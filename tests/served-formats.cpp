// SPDX-License-Identifier: GPL-3.0-or-later
// Usage: served-formats names|help|windows-extensions
// What the shell and CMake checks expect of the formats, from the tests' table of
// them (ServedFormats.h), one text on standard output:
//   names               "NESten, FCEUX, ... and Mesen 2", as the help names them
//   help                the help's list of formats on one line, each name and its
//                       files, as the manual page reads once its spaces are squeezed
//   windows-extensions  the installer's extensions as a CMake list
#include "ServedFormats.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QStringList parts;
    if (argc == 2 && std::strcmp(argv[1], "names") == 0) {
        parts << Served::names(QStringLiteral("and"));
    } else if (argc == 2 && std::strcmp(argv[1], "help") == 0) {
        for (const ServedFormat &format : Served::formats())
            parts << format.name << QString(format.help).replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else if (argc == 2 && std::strcmp(argv[1], "windows-extensions") == 0) {
        QStringList extensions;
        for (const ServedFormat &format : Served::formats())
            extensions << format.windowsExtensions;
        parts << extensions.join(QLatin1Char(';'));
    } else {
        std::fputs("Usage: served-formats names|help|windows-extensions\n", stderr);
        return 2;
    }
    std::printf("%s\n", qUtf8Printable(parts.join(QLatin1Char(' '))));
    return 0;
}
