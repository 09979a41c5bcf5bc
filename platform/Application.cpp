// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "ErrorBox.h"
#include "FailureText.h"

namespace {
QString title;
TApplication::ExceptionHook exceptionHook;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

QString TApplication::Title()
{
    return title;
}

void TApplication::SetTitle(const QString &newTitle)
{
    // Kept apart from Qt's display name, which X11 would append to every
    // other window's title.
    title = newTitle;
}

void TApplication::Run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        // A thrown value that is no std::exception has no what() to show, so a fixed text takes
        // the same path.
        ShowException(std::runtime_error("Unknown error"));
    }
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = true; // a failed handler had the event
    // Run's command returns nothing, so the result comes out through the capture; when a handler
    // throws, the assignment is skipped and true stands.
    Run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

QString TApplication::ExceptionText(const QString &message)
{
    return FailureText(message);
}

void TApplication::ShowException(const std::exception &error)
{
    const QString text = ExceptionText(QString::fromUtf8(error.what()));
    if (exceptionHook) {
        exceptionHook(Title(), text);
        return;
    }
    TErrorBox box(Title(), text, activeWindow());
    // Runs an event loop of its own: timers and other events still reach notify while the box is
    // open, and Run returns only after it closes.
    box.exec();
}

void TApplication::SetExceptionHook(ExceptionHook hook)
{
    // An empty hook brings the box back.
    exceptionHook = std::move(hook);
}
