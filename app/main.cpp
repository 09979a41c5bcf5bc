// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutNESten.h"
#include "Application.h"
#include "SMB3.h"
#include "StartUp.h"
#include "system/StartUpSystem.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <optional>

#include <cstdio>

#ifdef QUILLBORNE_CONSOLE_PROGRAM
#include "ConsoleProgram.h"
#endif

namespace {

using StartUpSystem::AttachParentConsole;
using StartUpSystem::Write;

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
    StartUpSystem::PrepareProcess();
    // Before the application object, which needs a display: --help, --version, the
    // status commands and a wrong command line must not. The arguments stay bytes
    // until it is known that a name survives the way into a QString.
    const StartRequest request = ParseCommandLine(StartUpSystem::Arguments(argc, argv), WorkingFolder());
    if (const std::optional<int> ended = runWithoutWindow(request, argc, argv))
        return *ended;
    return runWindow(request, argc, argv);
}
