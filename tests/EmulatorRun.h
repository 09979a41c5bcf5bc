// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the tests that run the real emulators share: the scripts in
// tests/emulators/, run to their end, and the test cartridge they run, whose path
// the including test defines as QUILLBORNE_TEST_CARTRIDGE.

struct Script
{
    int exitCode = -1; // -1: it did not end by itself
    QByteArray err;
};

inline Script runScript(const QString &script, const QStringList &arguments)
{
    QProcess process;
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
