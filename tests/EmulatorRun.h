// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "EditorFixture.h"

// What the tests that run the real emulators share: the scripts in
// tests/emulators/, run to their end, and the test cartridge they run, whose path
// the including test defines as QUILLBORNE_TEST_CARTRIDGE.

struct Script
{
    int exitCode = -1; // -1: it did not end by itself
    QByteArray err;
};

// environment: NAME=value pairs added to the test's own.
inline Script runScript(const QString &script, const QStringList &arguments, const QStringList &environment = {})
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral("bash"), QStringList{script} + arguments);
    Script run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

inline QString cartridge()
{
    return QStringLiteral(QUILLBORNE_TEST_CARTRIDGE);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where a field lies in the console RAM followed by the work RAM, as the tests
// collect a state's memories.
inline int memoryOffset(int address)
{
    return address < 0x6000 ? address : 0x800 + address - 0x6000;
}

// The edit both emulator tests make, from the command line or in the window:
// lives 9, coins 77, item 3 P-Wing.
inline QStringList editArguments(const QString &fileName)
{
    return {QStringLiteral("--set"), QStringLiteral("lives=9"),      QStringLiteral("--set"),
            QStringLiteral("item3=P-Wing"), QStringLiteral("--set"), QStringLiteral("coins=77"), fileName};
}

// With the file loaded and the window active.
inline void editInWindow(Editor &editor)
{
    editor.userType("txtLives", QStringLiteral("9"));
    editor.userType("txtCoins", QStringLiteral("77"));
    editor.userPick(QStringLiteral("cbItem3"), 6); // Flower to P-Wing
    editor.save();
}

// The console RAM followed by the work RAM, once the edit is made.
inline QByteArray withTheEdit(QByteArray memories)
{
    memories[memoryOffset(0x0736)] = 9;
    memories[memoryOffset(0x7DA2)] = 77;
    memories[memoryOffset(0x7D82)] = 8;
    return memories;
}
