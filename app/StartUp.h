#pragma once

#include "StatusCommands.h"

#include <QString>
#include <QStringList>

class TfrmSMB3;

// What the command line asks for. The program takes one optional argument, the
// path of a save state, and the options of the status commands; anything else is
// refused before a window exists.
struct StartRequest
{
    enum class Action {
        Start,  // open the editor, with saveState if one was named
        Print,  // print text on standard output and end with 0 (help, version)
        Refuse, // print text on standard error and end with UsageError
        Status, // run command on saveState, with no window
    };
    static constexpr int UsageError = 2;

    Action action = Action::Start;
    QString saveState; // absolute; empty when none was named
    QString text;
    StatusCommands::Command command;
};

// Needs no application object, and so no display.
StartRequest ParseCommandLine(const QStringList &arguments);

// Opens fileName as a confirmed Load once the editor is on screen, so that a
// failure's box comes up over the window rather than before it.
void OpenOnceShown(TfrmSMB3 &editor, const QString &fileName);
