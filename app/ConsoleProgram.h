// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// quillborne.com, the console program beside quillborne.exe on Windows: cmd.exe and
// PowerShell pick it first for "quillborne", wait for it, show what it prints in
// order and get its exit status. It runs the command line itself; the window it
// hands to quillborne.exe beside it, which starts with the same command line while
// the console gets its prompt back. Empty once the window program has started,
// else the line that says why it did not.
QString StartWindowProgram();
