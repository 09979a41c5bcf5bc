// SPDX-License-Identifier: GPL-3.0-or-later
#include "StateFolders.h"

#include "Backups.h"

#include <QDir>
#include <QFileInfo>

#ifndef Q_OS_WIN
namespace {

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

// $XDG_CONFIG_HOME, else ~/.config, as the XDG base directory specification
// has it: where RetroArch and .NET programs (Mesen 2) put their settings.
QString configHome()
{
    const QString set = environment("XDG_CONFIG_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : set;
}

} // namespace
#endif

QList<StateFolder> EmulatorStateFolders()
{
    QList<StateFolder> folders;
#ifndef Q_OS_WIN
    const QString home = QDir::homePath();
    const QString fceuxHome = environment("FCEUX_HOME");
    const QString mednafenHome = environment("MEDNAFEN_HOME");
    const QList<StateFolder> known = {
        // FCEUX's src/drivers/Qt/config.cpp (GetBaseDirectory): $FCEUX_HOME, else
        // $HOME, with "/.fceux"; src/file.cpp (FCEU_GetPath, FCEUMKF_STATE) puts
        // the numbered slots in its "fcs" folder.
        {QStringLiteral("FCEUX"),
         (fceuxHome.isEmpty() ? home : fceuxHome) + QStringLiteral("/.fceux/fcs")},
        // Mednafen's documentation, "Base Directory": $MEDNAFEN_HOME, else
        // $HOME/.mednafen; its setting filesys.path_state defaults to "mcs" in it.
        {QStringLiteral("Mednafen"),
         (mednafenHome.isEmpty() ? home + QStringLiteral("/.mednafen") : mednafenHome) + QStringLiteral("/mcs")},
        // RetroArch's frontend/drivers/platform_unix.c: the base path is
        // $XDG_CONFIG_HOME/retroarch, else ~/.config/retroarch, and the default
        // savestate_directory its "states" (Debian's /etc/retroarch.cfg leaves it).
        {QStringLiteral("RetroArch"), configHome() + QStringLiteral("/retroarch/states")},
        // The same inside Flathub's org.libretro.RetroArch, whose retroarch.cfg
        // leaves the folder alone too: Flatpak sets XDG_CONFIG_HOME to
        // ~/.var/app/<app id>/config (Flatpak's documentation, "Conventions").
        {QStringLiteral("RetroArch (Flatpak)"),
         home + QStringLiteral("/.var/app/org.libretro.RetroArch/config/retroarch/states")},
        // Mesen's GUI.NET/Config/ConfigManager.cs: the "SaveStates" folder of
        // "Mesen" in the documents folder, which Mono gives as $HOME on Linux.
        {QStringLiteral("Mesen"), home + QStringLiteral("/Mesen/SaveStates")},
        // Mesen 2's UI/Config/ConfigManager.cs: "SaveStates" in "Mesen2" in the
        // application data folder, which .NET gives as $XDG_CONFIG_HOME or ~/.config.
        {QStringLiteral("Mesen 2"), configHome() + QStringLiteral("/Mesen2/SaveStates")},
    };
    for (const StateFolder &folder : known) {
        if (QFileInfo(folder.path).isDir())
            folders << StateFolder{folder.emulator, QDir::cleanPath(folder.path)};
    }
#endif
    return folders;
}

QList<StateFolder> CopiesFolder()
{
    const QString folder = BackupFolder();
    if (!QFileInfo(folder).isDir())
        return {};
    return {StateFolder{QStringLiteral("Copies kept by Quillborne"), QDir::cleanPath(folder)}};
}
