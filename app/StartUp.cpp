#include "StartUp.h"

#include "Application.h"
#include "SMB3.h"
#include "Version.h"

#include <QCommandLineParser>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>

StartRequest ParseCommandLine(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() || arguments.constFirst().isEmpty()
        ? QStringLiteral("quillborne")
        : QFileInfo(arguments.constFirst()).fileName();

    // Our own help option: Qt's would add --help-all, listing Qt's options, which
    // are refused here since they come before the application object.
    QCommandLineParser parser;
    // "-platform" reads as one unknown option, not as eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Edits the player status in Super Mario Bros 3 save states of NESten."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    const StatusCommands::Options statusOptions(parser);
    parser.addPositionalArgument(QStringLiteral("save-state"),
                                 QStringLiteral("The save state to open, as if chosen with Load, or to print "
                                                "or write with the options above."),
                                 QStringLiteral("[save-state]"));

    StartRequest request;
    const auto refuse = [&request, &program](const QString &why, bool pointToHelp = true) {
        request.action = StartRequest::Action::Refuse;
        request.text = pointToHelp ? QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, why)
                                   : QStringLiteral("%1: %2\n").arg(program, why);
        return request;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        // Without an application object Qt cannot name the program in the usage line.
        const QString text = parser.helpText();
        request.action = StartRequest::Action::Print;
        request.text = QStringLiteral("Usage: %1 [options] [save-state]\n").arg(program)
            + StatusCommands::Options::usageForms(program) + text.mid(text.indexOf(QLatin1Char('\n')) + 1)
            + StatusCommands::Options::helpSections();
        return request;
    }
    if (parser.isSet(version)) {
        request.action = StartRequest::Action::Print;
        request.text = QStringLiteral("%1 %2\n").arg(Quillborne::ApplicationName, Quillborne::ApplicationVersion);
        return request;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1)
        return refuse(QStringLiteral("Only one save state can be opened, not %1.").arg(paths.size()));
    if (paths.size() == 1) {
        if (paths.constFirst().isEmpty())
            return refuse(QStringLiteral("The save state's path is empty."));
        // Full, as the Load dialog gives it: Save must not depend on the working folder.
        request.saveState = QFileInfo(paths.constFirst()).absoluteFilePath();
    }
    if (statusOptions.given(parser)) {
        const StatusCommands::Options::Reading status = statusOptions.read(parser, !request.saveState.isEmpty());
        if (!status.refusal.isEmpty())
            return refuse(status.refusal, status.misusedOptions); // a wrong value says what is right
        request.action = StartRequest::Action::Status;
        request.command = status.command;
    }
    return request;
}

namespace {

// Waits for the editor's first exposure, then opens the file from the event loop.
class OpenWhenExposed : public QObject
{
public:
    OpenWhenExposed(TfrmSMB3 &editor, const QString &fileName)
        : QObject(&editor)
        , m_editor(editor)
        , m_fileName(fileName)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            open();
        }
        return false;
    }

    // Queued: a failure's modal box must not run inside the expose handling.
    void open()
    {
        TfrmSMB3 *editor = &m_editor;
        QTimer::singleShot(0, editor, [editor, fileName = m_fileName] {
            TApplication::Run([editor, &fileName] { editor->OpenSaveState(fileName); });
        });
        deleteLater();
    }

private:
    TfrmSMB3 &m_editor;
    QString m_fileName;
};

} // namespace

void OpenOnceShown(TfrmSMB3 &editor, const QString &fileName)
{
    editor.winId(); // the native window, whose exposure we wait for
    QWindow *window = editor.windowHandle();
    auto *opener = new OpenWhenExposed(editor, fileName);
    if (window->isExposed())
        opener->open();
    else
        window->installEventFilter(opener);
}
