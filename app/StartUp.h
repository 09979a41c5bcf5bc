// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatusCommands.h"
#include "live/LiveGame.h"

#include <QByteArray>
#include <QList>
#include <QIcon>
#include <QString>

#include <optional>

class QProcessEnvironment;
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
    static constexpr int NoDisplay = 1;

    Action action = Action::Start;
    QString program = QStringLiteral("quillborne"); // as messages name it
    QString saveState; // absolute; empty when none was named
    // --live: the running game in place of a save state, for the window too.
    std::optional<LiveAddress> live;
    QString text;
    StatusCommands::Command command;
};

// arguments are the bytes the system handed over, the program's own name first; a
// relative path starts from workingFolder, also as bytes. Needs no application
// object, and so no display.
StartRequest ParseCommandLine(const QList<QByteArray> &arguments, const QByteArray &workingFolder);

// The working folder as the system names it; empty when it has none.
QByteArray WorkingFolder();

// The line to print instead of starting, when the environment names no display for
// the window systems Qt would try; empty when there may be one. Platforms that need
// no display server (offscreen, minimal, ...) are never refused here.
QString MissingDisplay(const QString &program, const QProcessEnvironment &environment);

// Qt aborts when none of the platforms it tries can reach a display (a DISPLAY
// naming no running server, say). From construction to release, which brackets
// the application object's construction, that abort becomes one line on standard
// error and exit status NoDisplay; Qt's other messages wait and then pass on.
class DisplayGuard
{
public:
    explicit DisplayGuard(const QString &program);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

    void release();

private:
    bool m_active = true;
};

// Opens fileName as a confirmed Load once the editor is on screen, so that a
// failure's box comes up over the window rather than before it.
void OpenOnceShown(TfrmSMB3 &editor, const QString &fileName);
// Likewise connects the editor to the running game (--live).
void ConnectOnceShown(TfrmSMB3 &editor, const LiveAddress &address);

// Names the program to Qt and the desktop, gives it its icon and title, and adds
// the fonts its windows were laid out in: what start-up does once the application
// object exists and before the first window.
void PrepareApplication();

// The program's icon, read by Qt's own PNG decoder, without the image-format
// plugins, none of which the program needs.
QIcon ApplicationIcon();
