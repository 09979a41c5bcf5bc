// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutNESten.h"
#include "Application.h"
#include "Fonts.h"
#include "SMB3.h"
#include "StartUp.h"
#include "Version.h"

#include <QProcessEnvironment>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before the application object, which needs a display: --help, --version, the
    // status commands and a wrong command line must not. The arguments stay bytes
    // until it is known that a name survives the way into a QString.
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const StartRequest request = ParseCommandLine(arguments, WorkingFolder());
    switch (request.action) {
    case StartRequest::Action::Print:
        std::fputs(request.text.toLocal8Bit().constData(), stdout);
        return 0;
    case StartRequest::Action::Refuse:
        std::fputs(request.text.toLocal8Bit().constData(), stderr);
        return StartRequest::UsageError;
    case StartRequest::Action::Status: {
        const StatusCommands::Outcome outcome = StatusCommands::Run(request.command, request.saveState);
        std::fputs(outcome.out.toLocal8Bit().constData(), stdout);
        std::fputs(outcome.err.toLocal8Bit().constData(), stderr);
        return outcome.exitCode;
    }
    case StartRequest::Action::Start:
        break;
    }
    const QString noDisplay = MissingDisplay(request.program, QProcessEnvironment::systemEnvironment());
    if (!noDisplay.isEmpty()) {
        std::fputs(noDisplay.toLocal8Bit().constData(), stderr);
        return StartRequest::NoDisplay;
    }

    // Qt sees the program's name only: a save state named like one of Qt's own
    // options (after "--") stays ours.
    int qtArgc = argc > 0 ? 1 : 0;
    DisplayGuard displayGuard(request.program);
    TApplication app(qtArgc, argv);
    displayGuard.release();
    TApplication::setApplicationName(Quillborne::ApplicationName);
    TApplication::setApplicationVersion(Quillborne::ApplicationVersion);
    TApplication::setOrganizationName(Quillborne::OrganizationName);
    TApplication::setDesktopFileName(Quillborne::DesktopFileName);
    TApplication::setWindowIcon(ApplicationIcon());
    TApplication::SetTitle(QStringLiteral("Quillborne"));
    AddLayoutFonts(); // before the windows, which use them

    TfrmSMB3 editor; // created first: the main window
    frmSMB3 = &editor;
    TfrmAboutNESten about(&editor); // hidden; shown modally over the editor by About
    frmAboutNESten = &about;
    editor.show();
    if (!request.saveState.isEmpty())
        OpenOnceShown(editor, request.saveState);
    const int result = app.exec();
    frmAboutNESten = nullptr;
    frmSMB3 = nullptr;
    return result;
}
