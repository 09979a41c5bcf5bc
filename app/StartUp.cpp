// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartUp.h"

#include "Application.h"
#include "Fonts.h"
#include "SMB3.h"
#include "Version.h"
#include "formats/SaveFormats.h"
#include "system/StartUpSystem.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QImageReader>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// The bytes of a name that is no UTF-8, readable in a one-line message: printable
// ASCII as it is, every other byte as \xHH.
QString shownBytes(const QByteArray &bytes)
{
    QString shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return shown;
}

// "NESten, FCEUX and Mednafen": the emulators whose states are edited.
QString servedEmulators()
{
    QStringList names;
    for (const SaveFormat *format : SaveFormats())
        names << format->name();
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The help's list of formats, with the names their emulators give the files.
QString formatsSection()
{
    QString text = QStringLiteral("\nSave states, each told by its content, whatever its name:\n");
    for (const SaveFormat *format : SaveFormats()) {
        QStringList names;
        for (const QString &pattern : format->patterns()) {
            const QStringList globs = Globs(pattern);
            names << (globs.size() == 1 ? globs.constFirst() : globs.constFirst() + QStringLiteral(" to ") + globs.constLast());
        }
        text += StatusCommands::Options::helpEntry(format->name(), names.join(QStringLiteral(", ")));
    }
    return text;
}

} // namespace

namespace {

// The program as messages name it: as it is typed.
QString programName(const QList<QByteArray> &arguments)
{
    if (arguments.isEmpty() || arguments.constFirst().isEmpty())
        return StartRequest().program;
    QString name;
    StartUpSystem::Decodes(arguments.constFirst(), name); // even a lossy name names the program
    return StartUpSystem::ProgramName(name);
}

// One reading of the command line into the request it makes.
class CommandLine
{
public:
    explicit CommandLine(const QList<QByteArray> &arguments);
    StartRequest read(const QList<QByteArray> &arguments, const QByteArray &workingFolder);

private:
    QCommandLineParser &withOwnOptions();
    bool decode(const QList<QByteArray> &arguments, QStringList &decoded);
    StartRequest printed(const QString &text);
    QString helpText() const;
    bool takeSaveState(const QByteArray &workingFolder);
    bool takeStatusOptions();
    bool refuseInWords(const QString &text);
    bool refuse(const QString &why, bool pointToHelp = true);

    StartRequest m_request;
    QCommandLineParser m_parser;
    const QCommandLineOption m_help;
    const QCommandLineOption m_version;
    const StatusCommands::Options m_status;
};

CommandLine::CommandLine(const QList<QByteArray> &arguments)
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and ends."))
    , m_version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Shows the version and ends."))
    , m_status(withOwnOptions())
{
    m_request.program = programName(arguments);
    m_parser.addPositionalArgument(QStringLiteral("save-state"),
                                   QStringLiteral("The save state to open, as if chosen with Load, or to print "
                                                  "or write with the options above."),
                                   QStringLiteral("[save-state]"));
}

// Our own help option: Qt's would add --help-all, listing Qt's options, which
// are refused here since they come before the application object. Help and
// version come first in the help, before the status options.
QCommandLineParser &CommandLine::withOwnOptions()
{
    // "-platform" reads as one unknown option, not as eight unknown letters.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(
        QStringLiteral("Edits the player status in Super Mario Bros 3 save states of %1.").arg(servedEmulators()));
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    return m_parser;
}

StartRequest CommandLine::read(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    QStringList decoded;
    if (!decode(arguments, decoded))
        return m_request;
    if (!m_parser.parse(StatusCommands::Options::gatherAssignments(decoded))) {
        refuse(m_parser.errorText());
        return m_request;
    }
    if (m_parser.isSet(m_help))
        return printed(helpText());
    if (m_parser.isSet(m_version))
        return printed(QStringLiteral("%1 %2\n").arg(Quillborne::ApplicationName, Quillborne::ApplicationVersion));
    if (takeSaveState(workingFolder))
        takeStatusOptions();
    return m_request;
}

// The arguments as names, each of which must give back its bytes.
bool CommandLine::decode(const QList<QByteArray> &arguments, QStringList &decoded)
{
    decoded = QStringList{m_request.program};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument;
        if (!StartUpSystem::Decodes(arguments.at(i), argument))
            return refuseInWords(QStringLiteral("%1: The argument '%2' is not valid UTF-8, so no file can be "
                                                "opened by that name.")
                                     .arg(m_request.program, shownBytes(arguments.at(i))));
        decoded << argument;
    }
    return true;
}

StartRequest CommandLine::printed(const QString &text)
{
    m_request.action = StartRequest::Action::Print;
    m_request.text = text;
    return m_request;
}

QString CommandLine::helpText() const
{
    // Without an application object Qt cannot name the program in the usage line.
    const QString &program = m_request.program;
    const QString text = m_parser.helpText();
    return QStringLiteral("Usage: %1 [options] [save-state]\n").arg(program)
        + StatusCommands::Options::usageForms(program) + text.mid(text.indexOf(QLatin1Char('\n')) + 1)
        + StatusCommands::Options::helpSections() + formatsSection();
}

bool CommandLine::takeSaveState(const QByteArray &workingFolder)
{
    const QStringList paths = m_parser.positionalArguments();
    if (paths.size() > 1)
        return refuse(QStringLiteral("Only one save state can be opened, not %1.").arg(paths.size()));
    if (paths.isEmpty())
        return true;
    const QString path = paths.constFirst();
    if (path.isEmpty())
        return refuse(QStringLiteral("The save state's path is empty."));
    if (StartUpSystem::IsAbsolute(path)) {
        m_request.saveState = path;
        return true;
    }
    // Full, as the Load dialog gives it, so that Save does not depend on the
    // working folder. Put in front and nothing more: cleaning "lnk/.." away
    // would name another file than the system means when lnk is a link.
    QString folder;
    if (workingFolder.isEmpty())
        return refuseInWords(
            QStringLiteral("%1: The working folder is gone, so '%2' names no file.").arg(m_request.program, path));
    if (!StartUpSystem::Decodes(workingFolder, folder))
        return refuseInWords(QStringLiteral("%1: The working folder '%2' is not valid UTF-8, so no file "
                                            "can be opened in it by a relative path.")
                                 .arg(m_request.program, shownBytes(workingFolder)));
    m_request.saveState = folder.endsWith(QLatin1Char('/')) ? folder + path : folder + QLatin1Char('/') + path;
    return true;
}

// --live alone names the game for the window; with a status option, the command's.
bool CommandLine::takeStatusOptions()
{
    if (m_status.liveGiven(m_parser) && !m_status.given(m_parser)) {
        const QString why = m_status.source(m_parser, !m_request.saveState.isEmpty(), m_request.live);
        if (!why.isEmpty())
            return refuse(why);
    }
    if (m_status.given(m_parser)) {
        const StatusCommands::Options::Reading status = m_status.read(m_parser, !m_request.saveState.isEmpty());
        if (!status.refusal.isEmpty())
            return refuse(status.refusal, status.misusedOptions); // a wrong value says what is right
        m_request.action = StartRequest::Action::Status;
        m_request.command = status.command;
    }
    return true;
}

bool CommandLine::refuseInWords(const QString &text)
{
    m_request.action = StartRequest::Action::Refuse;
    m_request.text = text + QLatin1Char('\n');
    return false;
}

bool CommandLine::refuse(const QString &why, bool pointToHelp)
{
    const QString &program = m_request.program;
    return refuseInWords(pointToHelp ? QStringLiteral("%1: %2 Try '%1 --help'.").arg(program, why)
                                     : QStringLiteral("%1: %2").arg(program, why));
}

} // namespace

StartRequest ParseCommandLine(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    return CommandLine(arguments).read(arguments, workingFolder);
}

QByteArray WorkingFolder()
{
    return StartUpSystem::WorkingFolder();
}

QString MissingDisplay(const QString &program, const QProcessEnvironment &environment)
{
    return StartUpSystem::MissingDisplay(program, environment);
}

namespace {

// What DisplayGuard holds back. Qt may log from its own threads meanwhile.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
std::mutex heldLock;
std::vector<HeldMessage> held;
QString guardedProgram;
QtMessageHandler passOn = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::lock_guard<std::mutex> lock(heldLock);
    if (type != QtFatalMsg) {
        held.push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // Say why in Qt's words: its platform plugin's first complaint, else its own.
    QString why = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const HeldMessage &message : held) {
        if (message.category.startsWith("qt.qpa")) {
            why = message.text.section(QLatin1Char('\n'), 0, 0).trimmed();
            break;
        }
    }
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    const QByteArray line = QStringLiteral("%1: Cannot reach a display: %2\n").arg(guardedProgram, why).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    // Ended here rather than by Qt's abort: no signal, no core dump.
    std::_Exit(StartRequest::NoDisplay);
}

} // namespace

DisplayGuard::DisplayGuard(const QString &program)
{
    guardedProgram = program;
    passOn = qInstallMessageHandler(holdMessage);
}

DisplayGuard::~DisplayGuard()
{
    release();
}

void DisplayGuard::release()
{
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(passOn);
    std::vector<HeldMessage> messages;
    {
        std::lock_guard<std::mutex> lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        passOn(message.type, context, message.text);
    }
}

namespace {

// Opens what the command line named at the editor window's first exposure.
class OpenWhenExposed : public QObject
{
public:
    OpenWhenExposed(TfrmSMB3 &editor, std::function<void()> open)
        : QObject(&editor)
        , m_open(std::move(open))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            m_open();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_open;
};

void openOnceShown(TfrmSMB3 &editor, std::function<void()> open)
{
    editor.winId(); // the native window, whose exposure we wait for
    QWindow *window = editor.windowHandle();
    if (window->isExposed())
        open();
    else
        window->installEventFilter(new OpenWhenExposed(editor, std::move(open)));
}

} // namespace

void OpenOnceShown(TfrmSMB3 &editor, const QString &fileName)
{
    openOnceShown(editor, [&editor, fileName] { editor.OpenSaveStateLater(fileName); });
}

void ConnectOnceShown(TfrmSMB3 &editor, const LiveAddress &address)
{
    openOnceShown(editor, [&editor, address] { editor.ConnectToGameLater(address); });
}

void PrepareApplication()
{
    QApplication::setApplicationName(Quillborne::ApplicationName);
    QApplication::setApplicationVersion(Quillborne::ApplicationVersion);
    QApplication::setOrganizationName(Quillborne::OrganizationName);
    QApplication::setDesktopFileName(Quillborne::DesktopFileName);
    QApplication::setWindowIcon(ApplicationIcon());
    TApplication::SetTitle(QStringLiteral("Quillborne"));
    AddLayoutFonts(); // before the windows, which use them
}

QIcon ApplicationIcon()
{
    // Left to find the format itself, a reader loads every image-format plugin
    // and asks each whether it reads the file, before it tries its own decoders.
    QImageReader reader(Quillborne::IconResource, "PNG");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}
