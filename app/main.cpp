// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutNESten.h"
#include "Application.h"
#include "SMB3.h"
#include "StartUp.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <optional>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include "ConsoleProgram.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

#ifdef Q_OS_WIN
// A program of the Windows subsystem starts without a console: started from
// cmd.exe or PowerShell, what it prints goes to theirs. Output redirected to a
// pipe or a file arrives through the handles it was started with, and stays there.
void AttachParentConsole()
{
    const auto unset = [](DWORD which) {
        const HANDLE handle = ::GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) == FILE_TYPE_UNKNOWN;
    };
    const bool noOut = unset(STD_OUTPUT_HANDLE);
    const bool noErr = unset(STD_ERROR_HANDLE);
    if ((!noOut && !noErr) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (noOut)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (noErr)
        (void)std::freopen("CONOUT$", "w", stderr);
}

// The arguments as Windows has them, in UTF-16, passed on as UTF-8: the ANSI argv
// would turn a character outside the code page into another name.
QList<QByteArray> CommandLineArguments(int, char *[])
{
    QList<QByteArray> arguments;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]).toUtf8();
    ::LocalFree(wide);
    return arguments;
}

// A console shows every character written to it in UTF-16; a pipe or a file gets UTF-8.
void Write(const QString &text, FILE *stream)
{
    std::fflush(stream);
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        ::WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), static_cast<DWORD>(text.size()),
                        &written, nullptr);
        return;
    }
    // The same bytes as on Linux: no "\r" before each "\n".
    (void)::_setmode(::_fileno(stream), _O_BINARY);
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}
#else
void AttachParentConsole() {}

QList<QByteArray> CommandLineArguments(int argc, char *argv[])
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

void Write(const QString &text, FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}
#endif

// A status command's run: no window. Sockets want an application object; a core
// one needs no display.
int runStatusCommand(const StartRequest &request, int argc, char *argv[])
{
    int coreArgc = argc > 0 ? 1 : 0;
    std::optional<QCoreApplication> core;
    if (request.command.live)
        core.emplace(coreArgc, argv);
    const StatusCommands::Outcome outcome = StatusCommands::Run(request.command, request.saveState);
    Write(outcome.out, stdout);
    Write(outcome.err, stderr);
    return outcome.exitCode;
}

// The exit code of what ends without the window; none when the window is to start.
std::optional<int> runWithoutWindow(const StartRequest &request, int argc, char *argv[])
{
    if (request.action != StartRequest::Action::Start)
        AttachParentConsole();
    switch (request.action) {
    case StartRequest::Action::Print:
        Write(request.text, stdout);
        return 0;
    case StartRequest::Action::Refuse:
        Write(request.text, stderr);
        return StartRequest::UsageError;
    case StartRequest::Action::Status:
        return runStatusCommand(request, argc, argv);
    case StartRequest::Action::Start:
#ifdef QUILLBORNE_CONSOLE_PROGRAM
    {
        // quillborne.com: the window is quillborne.exe's.
        const QString failure = StartWindowProgram();
        if (failure.isEmpty())
            return 0;
        Write(failure, stderr);
        return StartRequest::NoDisplay;
    }
#else
        break;
#endif
    }
    const QString noDisplay = MissingDisplay(request.program, QProcessEnvironment::systemEnvironment());
    if (!noDisplay.isEmpty()) {
        AttachParentConsole();
        Write(noDisplay, stderr);
        return StartRequest::NoDisplay;
    }
    return std::nullopt;
}

int runWindow(const StartRequest &request, int argc, char *argv[])
{
    // Qt sees the program's name only: a save state named like one of Qt's own
    // options (after "--") stays ours.
    int qtArgc = argc > 0 ? 1 : 0;
    DisplayGuard displayGuard(request.program);
    TApplication app(qtArgc, argv);
    displayGuard.release();
    PrepareApplication();

    TfrmSMB3 editor; // created first: the main window
    frmSMB3 = &editor;
    TfrmAboutNESten about(&editor); // hidden; shown modally over the editor by About
    frmAboutNESten = &about;
    editor.show();
    if (request.live)
        ConnectOnceShown(editor, *request.live);
    else if (!request.saveState.isEmpty())
        OpenOnceShown(editor, request.saveState);
    const int result = app.exec();
    frmAboutNESten = nullptr;
    frmSMB3 = nullptr;
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_UNIX
    // A write past a file-size limit fails, and says so, rather than ending the
    // program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Before the application object, which needs a display: --help, --version, the
    // status commands and a wrong command line must not. The arguments stay bytes
    // until it is known that a name survives the way into a QString.
    const StartRequest request = ParseCommandLine(CommandLineArguments(argc, argv), WorkingFolder());
    if (const std::optional<int> ended = runWithoutWindow(request, argc, argv))
        return *ended;
    return runWindow(request, argc, argv);
}
