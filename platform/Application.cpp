#include "Application.h"

#include <QMessageBox>

namespace {
TApplication::ExceptionHook exceptionHook;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

QString TApplication::Title()
{
    return applicationDisplayName();
}

void TApplication::SetTitle(const QString &title)
{
    setApplicationDisplayName(title);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    return true; // the failed command had the event

}

QString TApplication::ExceptionText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::ShowException(const std::exception &error)
{
    const QString text = ExceptionText(QString::fromUtf8(error.what()));
    if (exceptionHook) {
        exceptionHook(Title(), text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, activeWindow());
    box.exec();
}

void TApplication::SetExceptionHook(ExceptionHook hook)
{
    exceptionHook = std::move(hook);
}
