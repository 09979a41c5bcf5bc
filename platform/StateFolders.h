// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// A folder where an emulator keeps its save states.
struct StateFolder
{
    QString emulator; // "FCEUX", "RetroArch (Flatpak)"
    QString path;
};

// The state folders of the emulators as each sets them up by default, those
// that exist on this machine, in the order of the formats: FCEUX, Mednafen,
// RetroArch, Mesen, Mesen 2. They are hidden folders, which a file dialog does
// not show: the Load dialog offers them in its side bar. Read from the
// environment the emulators read (HOME and their own variables) at each call.
// Empty on Windows, whose emulators keep their folders elsewhere.
QList<StateFolder> EmulatorStateFolders();

// "Copies kept by Quillborne": the folder where Saves keep the states as they
// were (state/Backups.h), where it exists; for the Load dialog's side bar, as
// the copies are states of the same formats.
QList<StateFolder> CopiesFolder();
