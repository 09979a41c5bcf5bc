// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object. Its title names the program to the user, and it is the
// one place where a failure that ends a command is reported: no exception ever
// crosses Qt's event loop.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    // Caption of error boxes and the name the About box shows.
    static QString Title();
    static void SetTitle(const QString &title);

    // Runs a command: a failure ends it and is reported in the error box. Commands
    // are connected through this, so that no exception unwinds through Qt's code.
    static void Run(const std::function<void()> &command);

    // The last resort for a failure that still escapes an event handler.
    bool notify(QObject *receiver, QEvent *event) override;

    // The error box: the message with a full stop appended when its last character
    // sorts after '.', the title as caption, an error icon and OK.
    static void ShowException(const std::exception &error);
    static QString ExceptionText(const QString &message);

    // Lets tests receive the error boxes' caption and text instead of a modal box.
    using ExceptionHook = std::function<void(const QString &caption, const QString &text)>;
    static void SetExceptionHook(ExceptionHook hook);
};
