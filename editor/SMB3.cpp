// SPDX-License-Identifier: GPL-3.0-or-later
#include "SMB3.h"
#include "ui_SMB3.h"

#include "AboutNESten.h"
#include "Application.h"
#include "ComboBox.h"
#include "FailureText.h"
#include "Fonts.h"
#include "Functions.h"
#include "GradientCaption.h"
#include "OpenDialog.h"
#include "StatusFile.h"
#include "StatusSave.h"
#include "SpinEdit.h"
#include "StateFolders.h"
#include "StatusFields.h"
#include "formats/SaveFormats.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

TfrmSMB3 *frmSMB3 = nullptr;

namespace {

TfrmSMB3::QuestionHook questionHook;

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
    // The labels size themselves to their text: the widths in SMB3.ui fit it only
    // in the fonts they were laid out with, and Liberation Sans runs wider. Each may
    // take the room left of the boxes, down to the next label.
    const QList<QLabel *> labels = {ui->lblLives, ui->lblSuit, ui->lblCoins, ui->lblCards, ui->lblItems};
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const int below = i + 1 < labels.size() ? labels[i + 1]->y() : ui->cbItem1->y();
        FitLabelText(*labels[i], labels[i]->text(),
                     QRect(labels[i]->pos(), QPoint(ui->txtLives->x() - 1, below - 1)));
    }

    cdcLoadSTA->setObjectName(QStringLiteral("cdcLoadSTA"));
    cdcLoadSTA->SetTitle(QStringLiteral("Please choose a save state"));
    // The format is read from the file whatever the entry: the patterns only
    // narrow the list. NESten's entry is the dialog's first, as it always was;
    // then one for each other format read, and one for all of them, which the
    // dialog starts on: a player's states are seldom NESten's.
    QString filter = QStringLiteral("NESten Save State (*.ss*)|*.ss*|");
    QStringList served = {QStringLiteral("*.ss*")};
    int entries = 1;
    for (const SaveFormat *format : SaveFormats()) {
        if (format != &NestenStates()) {
            filter += QStringLiteral("%1 Save State|%2|").arg(format->name(), format->patterns().join(QLatin1Char(' ')));
            served << format->patterns();
            ++entries;
        }
    }
    filter += QStringLiteral("All save states|%1|").arg(served.join(QLatin1Char(' ')));
    m_allStatesEntry = ++entries;
    cdcLoadSTA->SetFilter(filter + QStringLiteral("All files (*)|*"));
    cdcLoadSTA->SetFilterIndex(m_allStatesEntry);

    // In the order of the field map: lives, suit, coins, cards 1-3, items 1-28.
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

    // One save by the emulator touches the file and its folder several times.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(200);
    connect(&m_quiet, &QTimer::timeout, this, &TfrmSMB3::fileMayHaveChanged);
    const auto changed = [this] { m_quiet.start(); };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);

    const auto command = [this](void (TfrmSMB3::*handler)()) {
        return [this, handler] { TApplication::Run([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->cmdClose, &QPushButton::clicked, this, command(&TfrmSMB3::cmdCloseClick));
    connect(ui->cmdAbout, &QPushButton::clicked, this, command(&TfrmSMB3::cmdAboutClick));
    connect(ui->cmdLoad, &QPushButton::clicked, this, command(&TfrmSMB3::cmdLoadClick));
    connect(ui->cmdSave, &QPushButton::clicked, this, command(&TfrmSMB3::cmdSaveClick));
    // A disabled button takes no shortcut: Ctrl+S does nothing until a file is loaded.
    ui->cmdLoad->setShortcut(QKeySequence::Open);
    ui->cmdSave->setShortcut(QKeySequence::Save);
    ui->cmdClose->setShortcut(QKeySequence::Quit);

    setAcceptDrops(true);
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
        : QStringLiteral("Not read from %1: Save leaves this byte as it is")
              .arg(QDir::toNativeSeparators(cdcLoadSTA->FileName()));
    record.control->setToolTip(plainToolTip(note));
    record.control->setAccessibleDescription(note);
}

void TfrmSMB3::readField(StatusFile &file, FieldRecord &record)
{
    const int byte = file.read(*record.field);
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
        loadPass(file);
    } catch (const std::exception &error) {
        m_loadFailure = FailureText(QString::fromUtf8(error.what()));
        showSaveTarget(file.format());
        throw;
    }
}

void TfrmSMB3::loadPass(StatusFile &file)
{
    const bool watched = file.fileName() == m_watched;
    // Taken before the first read: whatever changes after it shows in the next look.
    if (watched)
        m_seen = LookAt(m_watched);
    const auto shown = [&] {
        showSaveTarget(file.format());
        // A state read whole shows the file as that read, or this Save's write, saw
        // it: a save by the emulator since then shows in the next look.
        if (watched && file.look().found)
            m_seen = file.look();
    };
    try {
        for (const Status::Field *field : Status::loadOrder())
            readField(file, record(*field));
    } catch (...) {
        shown();
        throw;
    }
    m_loadFailure.clear();
    shown();
}

void TfrmSMB3::SaveState(const QString &FileName)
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
    for (;;) {
        StatusFile file(FileName);
        const StatusSave::Outcome outcome = StatusSave::Save(file, edits, options);
        if (!outcome.refused) {
            // From the same file: had another one taken its place, the window would
            // show that file's values as if the edits had been saved.
            loadPass(file);
            return;
        }
        if (!options.refuseForeignStatus || !writeForeignAnyway(FileName, outcome.outsideCodes))
            return;
        // Asked with the file let go: the Save starts again from what it holds then.
        options.refuseForeignStatus = false;
    }
}

void TfrmSMB3::SetQuestionHook(QuestionHook hook)
{
    questionHook = std::move(hook);
}

bool TfrmSMB3::writeForeignAnyway(const QString &fileName, int outside)
{
    const QString text = QStringLiteral("%1 does not look like a Super Mario Bros 3 save state: %2 of its %3 suit, "
                                        "card and item bytes are no code of the game. Write into it anyway?")
                             .arg(QDir::toNativeSeparators(fileName))
                             .arg(outside)
                             .arg(Status::codedFields());
    if (questionHook)
        return questionHook(text);
    QMessageBox question(QMessageBox::Warning, QApplication::applicationName(), QString(),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("foreignStatusQuestion"));
    // The file's name is plain text, whatever it holds.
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
    refresh();
}

void TfrmSMB3::refresh()
{
    // Not a command: nothing to report. What cannot be read now keeps its value
    // and the note that Save leaves it; the next change tries again.
    StatusFile file(m_watched);
    std::vector<FieldRecord *> unchanged;
    for (const Status::Field *field : Status::loadOrder()) {
        if (!record(*field).changed)
            unchanged.push_back(&record(*field));
    }
    auto next = unchanged.begin();
    bool readAll = true;
    try {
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
            readField(file, field);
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
    if (!file.format().isEmpty())
        showSaveTarget(file.format());
}

void TfrmSMB3::cmdLoadClick()
{
    const Command command(*this);
    // Asked again at each Load: an emulator started meanwhile has made its folder.
    // Until a state has been loaded the dialog opens in the first of them, where
    // the player's states most likely are, or in the home folder.
    const QList<StateFolder> folders = EmulatorStateFolders();
    QList<TOpenDialog::Place> places;
    for (const StateFolder &folder : folders)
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

void TfrmSMB3::loadConfirmed()
{
    // Loaded from here on, whether or not the reading below succeeds.
    for (QWidget *control : std::initializer_list<QWidget *>{ui->lblLives, ui->lblSuit, ui->lblCoins,
                                                             ui->lblCards, ui->lblItems, ui->cmdSave})
        control->setEnabled(true);
    // Nothing shown belongs to the new file until it has been read from there.
    for (FieldRecord &field : m_fields) {
        field.control->setEnabled(true);
        setNotRead(field);
    }
    m_loadFailure.clear();
    showSaveTarget(QString());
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
    if (fileChosen()) {
        target = QStringLiteral("Saves into %1").arg(QDir::toNativeSeparators(cdcLoadSTA->FileName()));
        if (!format.isEmpty())
            target += QStringLiteral(" (%1 save state)").arg(format);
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
            target += QStringLiteral("\nThe last Load failed: %1").arg(m_loadFailure);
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
    if (fileChosen())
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
