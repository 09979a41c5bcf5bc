// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

class QProcessEnvironment;

// What start-up meets of the system: one source per platform (_linux.cpp,
// _win.cpp), chosen by app/CMakeLists.txt, so that the start-up itself reads the
// same everywhere.
namespace StartUpSystem {

// Before anything else in main(): the process's own settings.
void PrepareProcess();

// The command line as bytes, the program's own name first.
QList<QByteArray> Arguments(int argc, char *argv[]);

// The name for these bytes, if it gives back the same bytes: one that does not
// would open another file than the one named, or none.
bool Decodes(const QByteArray &bytes, QString &name);

bool IsAbsolute(const QString &path);

// The program as it is typed, from the path it was started by.
QString ProgramName(const QString &path);

// The working folder as Decodes() reads it; empty when it has none.
QByteArray WorkingFolder();

// As MissingDisplay() in StartUp.h.
QString MissingDisplay(const QString &program, const QProcessEnvironment &environment);

// Gives output the console it is started from, where the program has none of its own.
void AttachParentConsole();

// text on stream (stdout or stderr), as the system wants it there.
void Write(const QString &text, FILE *stream);

} // namespace StartUpSystem
