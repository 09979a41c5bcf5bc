// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Runs the built program, whose path the including test defines as
// QUILLBORNE_PROGRAM, to its end.

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// This test's environment with changes: "NAME=value" sets a variable, "NAME"
// removes it.
inline QProcessEnvironment environmentWith(const QStringList &changes)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &change : changes) {
        const qsizetype equals = change.indexOf(QLatin1Char('='));
        if (equals < 0)
            env.remove(change);
        else
            env.insert(change.left(equals), change.mid(equals + 1));
    }
    return env;
}

// Starts the built program with its arguments as bytes. A QString cannot carry a
// name that is not UTF-8, so the child replaces itself with exactly these.
inline void startProgram(QProcess &process, const QByteArrayList &arguments, const QProcessEnvironment &environment,
                  const QString &folder = QString())
{
#ifdef Q_OS_WIN
    // Windows passes arguments in UTF-16, which the program reads (app/main.cpp).
    QStringList strings;
    for (const QByteArray &argument : arguments)
        strings << QString::fromUtf8(argument);
    process.setProgram(QStringLiteral(QUILLBORNE_PROGRAM));
    process.setArguments(strings);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start();
#else
    struct Exec
    {
        std::vector<QByteArray> strings;
        std::vector<char *> argv;
        std::vector<char *> envp;
    };
    auto exec = std::make_shared<Exec>();
    exec->strings.emplace_back(QUILLBORNE_PROGRAM);
    for (const QByteArray &argument : arguments)
        exec->strings.push_back(argument);
    const size_t argc = exec->strings.size();
    for (const QString &variable : environment.toStringList())
        exec->strings.push_back(QFile::encodeName(variable));
    for (size_t i = 0; i < exec->strings.size(); ++i)
        (i < argc ? exec->argv : exec->envp).push_back(exec->strings[i].data());
    exec->argv.push_back(nullptr);
    exec->envp.push_back(nullptr);
    process.setProgram(QStringLiteral(QUILLBORNE_PROGRAM));
    process.setWorkingDirectory(folder);
    process.setChildProcessModifier([exec] {
        ::execve(exec->argv[0], exec->argv.data(), exec->envp.data());
        ::_exit(127);
    });
    process.start();
#endif
}

// The built program to its end; exitCode stays -1 if a signal ended it.
inline Run runProgram(const QByteArrayList &arguments, const QProcessEnvironment &environment,
               const QString &folder = QString())
{
    QProcess process;
    startProgram(process, arguments, environment, folder);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline QByteArrayList bytesOf(const QStringList &arguments)
{
    QByteArrayList bytes;
    for (const QString &argument : arguments)
        bytes << argument.toUtf8();
    return bytes;
}

// The built program, without any display: creating the application object would
// end it, so what it does here must need none.
inline Run runProgram(const QStringList &arguments, const QString &folder = QString())
{
    return runProgram(bytesOf(arguments),
                      environmentWith({QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                       QStringLiteral("QT_QPA_PLATFORM=xcb")}),
                      folder);
}
