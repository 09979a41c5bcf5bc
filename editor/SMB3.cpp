// SPDX-License-Identifier: GPL-3.0-or-later
#include "SMB3.h"
#include "ui_SMB3.h"

#include "AboutNESten.h"
#include "Application.h"
#include "ComboBox.h"
#include "CopiesWindow.h"
#include "FailureText.h"
#include "Fonts.h"
#include "GradientCaption.h"
#include "OpenDialog.h"
#include "RunningGame.h"
#include "SpinEdit.h"
#include "StateFolders.h"
#include "StatusFields.h"
#include "StatusFile.h"
#include "StatusSave.h"
#include "StreamErrors.h"
#include "formats/SaveFormats.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>

TfrmSMB3 *frmSMB3 = nullptr;

namespace {

TfrmSMB3::QuestionHook questionHook;
TfrmSMB3::GameMaker gameMaker;

// About four times a second, as a player watching the window expects it to follow
// the game; one exchange each. After a failure, seldom: an emulator that answers
// late (paused) must not keep the window waiting.
constexpr int GameRefresh = 250;
constexpr int GameRetry = 2000;

// The one local file a drag carries, or nothing: several files, remote addresses,
// folders and plain text are no save state to open.
QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    // file://server/x is a file on another machine, which would read here as the
    // local /server/x; only no host, or this machine's own name, means this one.
    QUrl url = urls.constFirst();
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return QString();
    url.setHost(QString());
    // The name's bytes as the address carries them: a name that does not come back
    // the same from a QString would open another file, or none.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (QFile::encodeName(QFile::decodeName(bytes)) != bytes)
        return QString();
    const QString path = url.toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return QString();
    return path;
}

// A tooltip that shows text exactly as given. Qt takes a tooltip that looks like
// markup for rich text, so such a text goes in escaped, its spaces and line
// breaks kept.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// Always as a copy: a source that honours a move would delete the dropped file.
bool acceptDrop(QDropEvent *event)
{
    if (droppedFile(event->mimeData()).isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

TfrmSMB3::TfrmSMB3(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmSMB3>())
    , RxGradientCaption1(new TGradientCaption(this))
    , cdcLoadSTA(new TOpenDialog(this))
    , m_watcher(new QFileSystemWatcher(this))
    , m_connect(new QAction(QStringLiteral("Connect to the running game"), this))
{
    // Before the controls exist, so that each is made with it: set afterwards, the
    // font would be handed down through all of them again.
    setFont(PixelFont(QStringLiteral("Arial"), 11));
    ui->setupUi(this);
    RxGradientCaption1->setObjectName(QStringLiteral("RxGradientCaption1"));
    RxGradientCaption1->SetFormCaption(windowTitle());
    // Frameless from here: the bar above the client area is all the title bar there
    // is, and the border around both all the frame.
    RxGradientCaption1->AttachTo(this, ui->Client->size());
    ui->Client->move(contentsRect().topLeft());
    fitLabels();
    setUpLoadDialog();
    wireFields();
    setUpTimers();
    wireButtons();
    setUpSystemMenu();
    setAcceptDrops(true);
}

// The labels size themselves to their text: the widths in SMB3.ui fit it only in
// the fonts they were laid out with, and Liberation Sans runs wider. Each may take
// the room left of the boxes, down to the next label.
void TfrmSMB3::fitLabels()
{
    const QList<QLabel *> labels = {ui->lblLives, ui->lblSuit, ui->lblCoins, ui->lblCards, ui->lblItems};
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const int below = i + 1 < labels.size() ? labels[i + 1]->y() : ui->cbItem1->y();
        FitLabelText(*labels[i], labels[i]->text(),
                     QRect(labels[i]->pos(), QPoint(ui->txtLives->x() - 1, below - 1)));
    }
}

// The format is read from the file whatever the entry: the patterns only narrow
// the list. NESten's entry is the dialog's first, as it always was; then one for
// each other format read, and one for all of them, which the dialog starts on: a
// player's states are seldom NESten's.
void TfrmSMB3::setUpLoadDialog()
{
    cdcLoadSTA->setObjectName(QStringLiteral("cdcLoadSTA"));
    cdcLoadSTA->SetTitle(QStringLiteral("Please choose a save state"));
    const SaveFormat &nesten = NestenStates();
    const QString nestenPatterns = nesten.dialogPatterns().join(QLatin1Char(' '));
    // "NESten Save State (*.ss*)", as the dialog always named it.
    QString filter = QStringLiteral("%1 Save State (%2)|%2|").arg(nesten.name(), nestenPatterns);
    QStringList served = nesten.dialogPatterns();
    int entries = 1;
    for (const SaveFormat *format : SaveFormats()) {
        if (format != &nesten) {
            const QStringList patterns = format->dialogPatterns();
            filter += QStringLiteral("%1 Save State|%2|").arg(format->name(), patterns.join(QLatin1Char(' ')));
            served << patterns;
            ++entries;
        }
    }
    filter += QStringLiteral("All save states|%1|").arg(served.join(QLatin1Char(' ')));
    m_allStatesEntry = ++entries;
    cdcLoadSTA->SetFilter(filter + QStringLiteral("All files (*)|*"));
    cdcLoadSTA->SetFilterIndex(m_allStatesEntry);
}

// Each control to its field, in the order of the field map: lives, suit, coins,
// cards 1-3, items 1-28; what the user changes marked as changed.
void TfrmSMB3::wireFields()
{
    const std::vector<QWidget *> controls = {
        ui->txtLives, ui->cbSuit,   ui->txtCoins, ui->cbCard1,  ui->cbCard2,  ui->cbCard3,  ui->cbItem1,
        ui->cbItem2,  ui->cbItem3,  ui->cbItem4,  ui->cbItem5,  ui->cbItem6,  ui->cbItem7,  ui->cbItem8,
        ui->cbItem9,  ui->cbItem10, ui->cbItem11, ui->cbItem12, ui->cbItem13, ui->cbItem14, ui->cbItem15,
        ui->cbItem16, ui->cbItem17, ui->cbItem18, ui->cbItem19, ui->cbItem20, ui->cbItem21, ui->cbItem22,
        ui->cbItem23, ui->cbItem24, ui->cbItem25, ui->cbItem26, ui->cbItem27, ui->cbItem28,
    };
    Q_ASSERT(controls.size() == Status::fields().size());
    m_fields.reserve(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i)
        m_fields.push_back({&Status::fields()[i], controls[i], std::nullopt, false});
    for (FieldRecord &field : m_fields) {
        field.control->setAccessibleName(field.field->name);
        const auto userChanged = [this, &field] { setChanged(field); };
        if (auto *list = qobject_cast<TComboBox *>(field.control)) {
            list->SetItems(Status::codes(field.field->kind));
            connect(list, &QComboBox::activated, this, userChanged);
        } else if (auto *box = qobject_cast<TSpinEdit *>(field.control)) {
            box->SetMinValue(0);
            box->SetMaxValue(Status::CountMax);
            connect(box, &TSpinEdit::Edited, this, userChanged);
        }
    }
}

// The file's watch and the game's refresh.
void TfrmSMB3::setUpTimers()
{
    // One save by the emulator touches the file and its folder several times.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(200);
    connect(&m_quiet, &QTimer::timeout, this, &TfrmSMB3::fileMayHaveChanged);
    const auto changed = [this] { m_quiet.start(); };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&m_liveTimer, &QTimer::timeout, this, &TfrmSMB3::followGame);
}

std::function<void()> TfrmSMB3::command(void (TfrmSMB3::*handler)())
{
    return [this, handler] { TApplication::Run([this, handler] { (this->*handler)(); }); };
}

void TfrmSMB3::wireButtons()
{
    connect(ui->cmdClose, &QPushButton::clicked, this, command(&TfrmSMB3::cmdCloseClick));
    connect(ui->cmdAbout, &QPushButton::clicked, this, command(&TfrmSMB3::cmdAboutClick));
    connect(ui->cmdLoad, &QPushButton::clicked, this, command(&TfrmSMB3::cmdLoadClick));
    connect(ui->cmdSave, &QPushButton::clicked, this, command(&TfrmSMB3::cmdSaveClick));
    // A disabled button takes no shortcut: Ctrl+S does nothing until a file is loaded.
    ui->cmdLoad->setShortcut(QKeySequence::Open);
    ui->cmdSave->setShortcut(QKeySequence::Save);
    ui->cmdClose->setShortcut(QKeySequence::Quit);
}

void TfrmSMB3::setUpSystemMenu()
{
    // Above the menu's Close, for the state loaded.
    QMenu *systemMenu = RxGradientCaption1->SystemMenu();
    auto *mnuCopies = new QAction(QStringLiteral("Copies of this save state\u2026"), this);
    mnuCopies->setObjectName(QStringLiteral("mnuCopies"));
    const QList<QAction *> menuEntries = systemMenu->actions();
    const auto separator
        = std::find_if(menuEntries.rbegin(), menuEntries.rend(), [](QAction *a) { return a->isSeparator(); });
    systemMenu->insertAction(separator == menuEntries.rend() ? nullptr : *separator, mnuCopies);
    connect(systemMenu, &QMenu::aboutToShow, this, [this, mnuCopies] { mnuCopies->setEnabled(hasState()); });
    connect(mnuCopies, &QAction::triggered, this, command(&TfrmSMB3::mnuCopiesClick));

    // In the system menu, so that the window keeps its controls as they are, above
    // the copies; the shortcut works with the menu closed.
    m_connect->setObjectName(QStringLiteral("mnuConnect"));
    m_connect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    systemMenu->insertAction(mnuCopies, m_connect);
    addAction(m_connect);
    connect(m_connect, &QAction::triggered, this, [this] { ConnectToGameLater(); });
}

TfrmSMB3::~TfrmSMB3() = default;

void TfrmSMB3::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *desktop = screen())
            move(desktop->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TfrmSMB3::dragEnterEvent(QDragEnterEvent *event)
{
    acceptDrop(event);
}

void TfrmSMB3::dragMoveEvent(QDragMoveEvent *event)
{
    acceptDrop(event);
}

void TfrmSMB3::dropEvent(QDropEvent *event)
{
    if (!acceptDrop(event))
        return;
    // Once the drop is over: an error box must not keep the drag's source waiting.
    OpenSaveStateLater(droppedFile(event->mimeData()));
}

TfrmSMB3::Command::Command(TfrmSMB3 &editor)
    : m_editor(editor)
{
    ++m_editor.m_commands;
}

TfrmSMB3::Command::~Command()
{
    if (--m_editor.m_commands == 0 && m_editor.m_refreshWaits) {
        m_editor.m_refreshWaits = false;
        m_editor.m_quiet.start();
    }
}

TfrmSMB3::FieldRecord &TfrmSMB3::record(const Status::Field &field)
{
    return m_fields[static_cast<std::size_t>(&field - Status::fields().data())];
}

int TfrmSMB3::fieldValue(const FieldRecord &record) const
{
    if (record.field->kind == Status::Kind::Count)
        return static_cast<TSpinEdit *>(record.control)->Value();
    return static_cast<TComboBox *>(record.control)->ItemIndex();
}

void TfrmSMB3::setFieldValue(const FieldRecord &record, int value)
{
    if (record.field->kind == Status::Kind::Count)
        static_cast<TSpinEdit *>(record.control)->SetValue(value);
    else
        static_cast<TComboBox *>(record.control)->SetItemIndex(value);
}

void TfrmSMB3::setChanged(FieldRecord &record)
{
    const bool belonged = record.belongs();
    record.changed = true;
    if (!belonged)
        showNote(record);
}

void TfrmSMB3::setNotRead(FieldRecord &record)
{
    record.read.reset();
    record.changed = false;
    showNote(record);
}

void TfrmSMB3::showNote(const FieldRecord &record)
{
    const QString note = record.belongs()
        ? QString()
        : QStringLiteral("Not read from %1: Save leaves this byte as it is").arg(targetShown());
    record.control->setToolTip(plainToolTip(note));
    record.control->setAccessibleDescription(note);
}

QString TfrmSMB3::targetShown() const
{
    if (m_live)
        return m_live->emulator().isEmpty() ? QStringLiteral("the running game") : m_live->target();
    return QDir::toNativeSeparators(cdcLoadSTA->FileName());
}

void TfrmSMB3::readField(StatusSource &source, FieldRecord &record)
{
    const int byte = source.read(*record.field);
    setFieldValue(record, byte);
    const bool belonged = record.belongs();
    record.read = byte;
    record.changed = false;
    if (!belonged)
        showNote(record);
}

void TfrmSMB3::LoadState(const QString &FileName)
{
    StatusFile file(FileName);
    try {
        loadFile(file);
    } catch (const std::exception &error) {
        m_loadFailure = FailureText(QString::fromUtf8(error.what()));
        showSaveTarget(file.format());
        throw;
    }
}

void TfrmSMB3::loadFile(StatusFile &file)
{
    const bool watched = file.fileName() == m_watched;
    // Taken before the first read: whatever changes after it shows in the next look.
    if (watched)
        m_seen = LookAt(m_watched);
    // A state read whole shows the file as that read, or this Save's write, saw
    // it: a save by the emulator since then shows in the next look.
    const auto seen = [&] {
        if (watched && file.look().found)
            m_seen = file.look();
    };
    try {
        loadPass(file);
    } catch (...) {
        seen();
        throw;
    }
    seen();
}

void TfrmSMB3::loadPass(StatusSource &source)
{
    try {
        for (const Status::Field *field : Status::loadOrder())
            readField(source, record(*field));
    } catch (...) {
        showSaveTarget(source.format());
        throw;
    }
    m_loadFailure.clear();
    showSaveTarget(source.format());
}

void TfrmSMB3::SaveState(const QString &FileName)
{
    std::optional<StatusFile> file;
    savePass(
        [&]() -> StatusSource * {
            // Asked with the file let go: each try starts again from what it holds then.
            file.emplace(FileName);
            return &*file;
        },
        [&] {
            if (!file->backupPath().isEmpty()) {
                m_lastCopy = file->backupPath();
                m_lastCopyOf = FileName;
            }
            // From the same file: had another one taken its place, the window would
            // show that file's values as if the edits had been saved.
            loadFile(*file);
        });
}

void TfrmSMB3::saveIntoGame()
{
    RunningGame &game = *m_live;
    QString allowed; // another game's name the user has said Yes to
    savePass(
        [&]() -> StatusSource * {
            // What it runs now: another game loaded since the window last looked
            // is asked about like any other.
            for (;;) {
                game.connectToGame();
                if (game.namesThisGame() || (!allowed.isNull() && game.gameName() == allowed))
                    return &game;
                if (!writeIntoOtherGame(game))
                    return nullptr;
                allowed = game.gameName();
            }
        },
        [&] {
            const std::vector<const Status::Field *> notHeld = game.notHeld();
            game.readAll();
            loadPass(game);
            if (notHeld.empty())
                return;
            QStringList names;
            for (const Status::Field *field : notHeld)
                names << field->name;
            throw EWriteError(QStringLiteral("The game wrote again what the Save had written, so it did not hold: %1")
                                  .arg(names.join(QStringLiteral(", "))));
        });
}

void TfrmSMB3::savePass(const std::function<StatusSource *()> &open, const std::function<void()> &readBack)
{
    std::vector<StatusSave::Edit> edits;
    for (const FieldRecord &field : m_fields) {
        if (field.belongs())
            edits.push_back({field.field, fieldValue(field), field.changed ? std::nullopt : field.read});
    }
    // What plainly holds no status of this game (another game's state) is
    // written only once the user has said so.
    StatusSave::Options options;
    options.refuseForeignStatus = true;
    QString askedAbout; // what the user said to write into anyway
    for (;;) {
        StatusSource *source = open();
        if (!source)
            return;
        // The Yes was for that one: another game loaded meanwhile is asked about anew.
        if (source->target() != askedAbout)
            options.refuseForeignStatus = true;
        const StatusSave::Outcome outcome = StatusSave::Save(*source, edits, options);
        if (!outcome.refused) {
            readBack();
            return;
        }
        if (!options.refuseForeignStatus || !writeForeignAnyway(*source, outcome.outsideCodes))
            return;
        askedAbout = source->target();
        options.refuseForeignStatus = false;
    }
}

void TfrmSMB3::SetQuestionHook(QuestionHook hook)
{
    questionHook = std::move(hook);
}

bool TfrmSMB3::writeForeignAnyway(const StatusSource &source, int outside)
{
    const QString what = m_live && &source == m_live.get()
        ? QStringLiteral("The game %1 runs, %2, does not look like Super Mario Bros 3")
              .arg(m_live->emulator(), m_live->gameName())
        : QStringLiteral("%1 does not look like a Super Mario Bros 3 save state")
              .arg(QDir::toNativeSeparators(source.target()));
    return ask(QStringLiteral("%1: %2 of its %3 suit, card and item bytes are no code of the game. Write into it "
                              "anyway?")
                   .arg(what)
                   .arg(outside)
                   .arg(Status::codedFields()),
               QStringLiteral("foreignStatusQuestion"));
}

bool TfrmSMB3::writeIntoOtherGame(const RunningGame &game)
{
    // Another game keeps something else at these addresses, its battery save perhaps.
    return ask(QStringLiteral("The game %1 runs, %2, is not Super Mario Bros 3 by its name. Writing the status "
                              "into another game can destroy what it keeps there, its saved games too. Write into "
                              "it anyway?")
                   .arg(game.emulator(), game.gameName()),
               QStringLiteral("otherGameQuestion"));
}

bool TfrmSMB3::ask(const QString &text, const QString &objectName)
{
    if (questionHook)
        return questionHook(text);
    QMessageBox question(QMessageBox::Warning, QApplication::applicationName(), QString(),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(objectName);
    // A file's or a game's name is plain text, whatever it holds.
    question.setTextFormat(Qt::PlainText);
    question.setText(text);
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

void TfrmSMB3::watch(const QString &fileName)
{
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_quiet.stop();
    m_watched = fileName;
    m_watching = {};
    if (fileName.isEmpty())
        return;
    // The folder too: a save through a new file renamed over the old one ends the
    // watch on the old file.
    m_watcher->addPath(QFileInfo(fileName).path());
    m_watcher->addPath(fileName);
}

void TfrmSMB3::fileMayHaveChanged()
{
    if (m_watched.isEmpty())
        return;
    if (m_commands > 0) {
        m_refreshWaits = true;
        return;
    }
    // The watch goes by the file, not by the names Qt lists: one on a file that
    // another has replaced lives on, name and all, while any program holds the old
    // file open. Until a look has told which file it is on, it starts afresh.
    const auto watchAgain = [this] {
        m_watcher->removePath(m_watched);
        m_watcher->addPath(m_watched);
    };
    if (!m_watching.found)
        watchAgain();
    // Another slot written in the same folder costs this one look.
    const FileLook now = LookAt(m_watched);
    if (m_watching.found && now.found && (now.device != m_watching.device || now.file != m_watching.file))
        watchAgain(); // the file that has taken the old one's place
    if (now.found)
        m_watching = now;
    if (now == m_seen)
        return;
    m_seen = now;
    StatusFile file(m_watched);
    refresh(file);
}

void TfrmSMB3::refresh(StatusSource &source, const std::function<void()> &first)
{
    // Not a command: nothing to report. What cannot be read now keeps its value
    // and the note that Save leaves it; the next change tries again.
    std::vector<FieldRecord *> unchanged;
    for (const Status::Field *field : Status::loadOrder()) {
        if (!record(*field).changed)
            unchanged.push_back(&record(*field));
    }
    auto next = unchanged.begin();
    bool readAll = true;
    try {
        if (first)
            first();
        for (; next != unchanged.end(); ++next) {
            FieldRecord &field = **next;
            // The box being edited keeps its cursor and selection where the user put
            // them: a text selected whole, as Tab leaves it, stays ready to be typed over.
            QLineEdit *line = field.control->hasFocus() ? field.control->findChild<QLineEdit *>() : nullptr;
            const int cursor = line ? line->cursorPosition() : 0;
            const int anchor = !line || !line->hasSelectedText() ? cursor
                : line->selectionStart() == cursor                ? line->selectionEnd()
                                                                  : line->selectionStart();
            const bool whole = line && line->hasSelectedText() && line->selectedText() == line->text();
            readField(source, field);
            if (whole) {
                line->selectAll();
            } else if (line) {
                const auto end = static_cast<int>(line->text().size());
                line->setSelection(qMin(anchor, end), qMin(cursor, end) - qMin(anchor, end));
            }
        }
    } catch (const EStreamError &) {
        readAll = false;
        for (; next != unchanged.end(); ++next)
            setNotRead(**next);
    }
    // Read whole at last (the emulator has finished writing it): the failed Load
    // is no longer what the fields show.
    if (readAll)
        m_loadFailure.clear();
    // The emulator may have saved in another form.
    if (!source.format().isEmpty())
        showSaveTarget(source.format());
    if (m_live && &source == m_live.get())
        m_liveTimer.setInterval(readAll ? GameRefresh : GameRetry);
}

void TfrmSMB3::followGame()
{
    // Under a command (a Save's question, the Load dialog) the next tick comes soon enough.
    if (!m_live || m_commands > 0)
        return;
    RunningGame &game = *m_live;
    refresh(game, [&game] {
        // Not yet reached: first what it runs, for Save's tooltip and questions.
        if (game.emulator().isEmpty())
            game.connectToGame();
        else
            game.readAll();
    });
}

void TfrmSMB3::ConnectToGame(const LiveAddress &address)
{
    const Command command(*this);
    std::unique_ptr<RunningGame> game = gameMaker ? gameMaker(address)
                                                  : std::make_unique<LiveGame>(address);
    watch(QString()); // files no more
    m_live = std::move(game);
    enterLoaded();
    // Followed from here on, whether or not the reading below succeeds: an
    // emulator started later shows in the window once it answers.
    m_liveTimer.start(GameRefresh);
    RunningGame &live = *m_live;
    try {
        live.connectToGame();
        loadPass(live);
    } catch (const std::exception &error) {
        m_loadFailure = FailureText(QString::fromUtf8(error.what()));
        m_liveTimer.setInterval(GameRetry);
        showSaveTarget(live.format());
        throw;
    }
}

void TfrmSMB3::ConnectToGameLater(const LiveAddress &address)
{
    QTimer::singleShot(0, this, [this, address] { TApplication::Run([this, &address] { ConnectToGame(address); }); });
}

void TfrmSMB3::SetGameMaker(GameMaker maker)
{
    gameMaker = std::move(maker);
}

void TfrmSMB3::leaveGame()
{
    m_liveTimer.stop();
    m_live.reset();
}

void TfrmSMB3::cmdLoadClick()
{
    const Command command(*this);
    // Asked again at each Load: an emulator started meanwhile has made its folder.
    // Until a state has been loaded the dialog opens in the first of them, where
    // the player's states most likely are, or in the home folder.
    const QList<StateFolder> folders = EmulatorStateFolders();
    QList<TOpenDialog::Place> places;
    for (const StateFolder &folder : folders + CopiesFolder())
        places << TOpenDialog::Place{folder.emulator, folder.path};
    cdcLoadSTA->SetPlaces(places);
    cdcLoadSTA->SetInitialDir(folders.isEmpty() ? QDir::homePath() : folders.constFirst().path);
    if (cdcLoadSTA->Execute(this))
        loadConfirmed();
}

void TfrmSMB3::OpenSaveState(const QString &FileName)
{
    const Command command(*this);
    cdcLoadSTA->SetFileName(FileName);
    // Read whatever its name; the next Load lists all states again.
    cdcLoadSTA->SetFilterIndex(m_allStatesEntry);
    loadConfirmed();
}

void TfrmSMB3::OpenSaveStateLater(const QString &FileName)
{
    QTimer::singleShot(0, this, [this, FileName] { TApplication::Run([this, &FileName] { OpenSaveState(FileName); }); });
}

void TfrmSMB3::enterLoaded()
{
    // Loaded from here on, whether or not the reading that follows succeeds.
    for (QWidget *control : std::initializer_list<QWidget *>{ui->lblLives, ui->lblSuit, ui->lblCoins,
                                                             ui->lblCards, ui->lblItems, ui->cmdSave})
        control->setEnabled(true);
    // Nothing shown belongs to the new source until it has been read from there.
    for (FieldRecord &field : m_fields) {
        field.control->setEnabled(true);
        setNotRead(field);
    }
    m_loadFailure.clear();
    showSaveTarget(QString());
}

void TfrmSMB3::loadConfirmed()
{
    leaveGame(); // a file chosen: back to files
    enterLoaded();
    watch(fileChosen() ? cdcLoadSTA->FileName() : QString());
    if (fileChosen())
        LoadState(cdcLoadSTA->FileName());
}

bool TfrmSMB3::fileChosen() const
{
    return cdcLoadSTA->FilterIndex() >= 1 && cdcLoadSTA->FilterIndex() <= cdcLoadSTA->FilterCount();
}

void TfrmSMB3::showSaveTarget(const QString &format)
{
    // Save writes into the dialog's file, in the form its emulator reads; the
    // tooltip and screen readers say which.
    QString target;
    if (m_live || fileChosen()) {
        target = QStringLiteral("Saves into %1").arg(targetShown());
        // The game's target names its emulator.
        if (!format.isEmpty() && !m_live)
            target += QStringLiteral(" (%1 save state)").arg(format);
        if (m_live && !m_live->gameName().isEmpty() && !m_live->namesThisGame())
            target += QStringLiteral(".\nIts name is not Super Mario Bros 3's: Save asks before it writes");
        // Shown as the Load found it, without a box: a romhack's status may look so too.
        std::vector<int> bytes;
        bytes.reserve(m_fields.size());
        for (const FieldRecord &field : m_fields)
            bytes.push_back(field.read.value_or(0));
        if (const int outside = Status::outsideCodes(bytes); outside > Status::MostOutsideCodes)
            target += QStringLiteral(".\n%1 of its %2 suit, card and item bytes lie outside their lists: it may "
                                     "hold no status of Super Mario Bros 3")
                          .arg(outside)
                          .arg(Status::codedFields());
        // What Save meets there, before it is pressed: a file refused stays refused.
        if (!m_loadFailure.isEmpty())
            target += (m_live ? QStringLiteral("\nThe game could not be read: %1")
                              : QStringLiteral("\nThe last Load failed: %1"))
                          .arg(m_loadFailure);
        if (!m_live && !m_lastCopy.isEmpty() && m_lastCopyOf == cdcLoadSTA->FileName())
            target += QStringLiteral("\nThe state as it was before the last change is kept in %1")
                          .arg(QDir::toNativeSeparators(m_lastCopy));
    }
    ui->cmdSave->setToolTip(plainToolTip(target));
    ui->cmdSave->setAccessibleDescription(target);
}

void TfrmSMB3::cmdSaveClick()
{
    // As a click does, even from Ctrl+S: the number box being edited loses the
    // focus first, so that a number out of range is corrected before it is saved.
    ui->cmdSave->setFocus(Qt::ShortcutFocusReason);
    const Command command(*this);
    if (m_live)
        saveIntoGame();
    else if (fileChosen())
        SaveState(cdcLoadSTA->FileName());
}

void TfrmSMB3::cmdCloseClick()
{
    close();
}

void TfrmSMB3::cmdAboutClick()
{
    frmAboutNESten->exec(); // modal: the editor takes no input meanwhile
}

bool TfrmSMB3::hasState() const
{
    return !m_live && fileChosen() && !cdcLoadSTA->FileName().isEmpty();
}

void TfrmSMB3::mnuCopiesClick()
{
    if (!hasState())
        return;
    const QString state = cdcLoadSTA->FileName();
    TfrmCopies copies(state, this);
    // The window shows what the state now holds, as after a Load.
    connect(&copies, &TfrmCopies::CopyPutBack, this, [this, state](const QString &kept) {
        m_lastCopy = kept;
        m_lastCopyOf = state;
        OpenSaveState(state);
    });
    copies.exec();
}
