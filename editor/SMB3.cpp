#include "SMB3.h"
#include "ui_SMB3.h"

#include "AboutNESten.h"
#include "Application.h"
#include "ComboBox.h"
#include "Fonts.h"
#include "Functions.h"
#include "GradientCaption.h"
#include "OpenDialog.h"
#include "SpinEdit.h"
#include "StatusFields.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <vector>

TfrmSMB3 *frmSMB3 = nullptr;

namespace {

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
    const QString path = url.toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return QString();
    return path;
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
{
    // Before the controls exist, so that each is made with it: set afterwards, the
    // font would be handed down through all of them again.
    setFont(DefinitionFont(QStringLiteral("Arial"), 11));
    ui->setupUi(this);
    RxGradientCaption1->setObjectName(QStringLiteral("RxGradientCaption1"));
    RxGradientCaption1->SetFormCaption(windowTitle());
    // Frameless from here: the bar above the client area is all the title bar there
    // is, and the border around both all the frame.
    RxGradientCaption1->AttachTo(this, ui->Client->size());
    ui->Client->move(contentsRect().topLeft());
    // The labels size themselves to their text, which the designed widths fit only
    // with the exact Windows metrics.
    for (QLabel *label : {ui->lblLives, ui->lblSuit, ui->lblCoins, ui->lblCards, ui->lblItems})
        label->adjustSize();

    cdcLoadSTA->setObjectName(QStringLiteral("cdcLoadSTA"));
    cdcLoadSTA->SetTitle(QStringLiteral("Please choose a save state"));
    cdcLoadSTA->SetFilter(QStringLiteral("NESten Save State (*.ss*)|*.ss*"));

    for (const Status::Field &field : Status::fields()) {
        QWidget *control = findChild<QWidget *>(field.control);
        Q_ASSERT_X(control, "TfrmSMB3", "a status field without its control");
        control->setAccessibleName(field.name);
        const auto userChanged = [this, &field] { setBelongs(field, true); };
        if (auto *list = qobject_cast<TComboBox *>(control)) {
            list->SetItems(Status::codes(field.kind));
            connect(list, &QComboBox::activated, this, userChanged);
        } else if (auto *box = qobject_cast<TSpinEdit *>(control)) {
            box->SetMinValue(0);
            box->SetMaxValue(Status::CountMax);
            connect(box, &TSpinEdit::Edited, this, userChanged);
        }
        m_controls.insert(&field, control);
    }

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
    QTimer::singleShot(0, this, [this, fileName = droppedFile(event->mimeData())] {
        TApplication::Run([this, &fileName] { OpenSaveState(fileName); });
    });
}

int TfrmSMB3::fieldValue(const Status::Field &field) const
{
    QWidget *control = m_controls.value(&field);
    if (field.kind == Status::Kind::Count)
        return static_cast<TSpinEdit *>(control)->Value();
    return static_cast<TComboBox *>(control)->ItemIndex();
}

void TfrmSMB3::setFieldValue(const Status::Field &field, int value)
{
    QWidget *control = m_controls.value(&field);
    if (field.kind == Status::Kind::Count)
        static_cast<TSpinEdit *>(control)->SetValue(value);
    else
        static_cast<TComboBox *>(control)->SetItemIndex(value);
}

void TfrmSMB3::setBelongs(const Status::Field &field, bool belongs)
{
    if (belongs && m_belonging.contains(&field))
        return; // a load or save pass comes here 34 times
    QWidget *control = m_controls.value(&field);
    const QString note = belongs ? QString()
                                 : QStringLiteral("Not read from %1: Save leaves this byte as it is")
                                       .arg(QDir::toNativeSeparators(cdcLoadSTA->FileName()));
    control->setToolTip(note);
    control->setAccessibleDescription(note);
    if (belongs)
        m_belonging.insert(&field);
    else
        m_belonging.remove(&field);
}

void TfrmSMB3::LoadState(const QString &FileName)
{
    PassFile file(FileName);
    loadPass(file);
}

void TfrmSMB3::loadPass(PassFile &file)
{
    for (const Status::Field *field : Status::loadOrder()) {
        setFieldValue(*field, file.readByteAt(field->offset));
        setBelongs(*field, true);
    }
}

void TfrmSMB3::SaveState(const QString &FileName)
{
    std::vector<const Status::Field *> writes;
    std::vector<qint64> offsets;
    for (const Status::Field &field : Status::fields()) {
        if (m_belonging.contains(&field) && IsByte(fieldValue(field))) {
            writes.push_back(&field);
            offsets.push_back(field.offset);
        }
    }
    PassFile file(FileName);
    // A file that has shrunk or is held elsewhere gets no byte at all, rather than
    // the first few.
    file.checkWritable(offsets);
    for (const Status::Field *field : writes)
        file.writeByteAt(field->offset, fieldValue(*field));
    // From the same file: had another one taken its place, the window would show
    // that file's values as if the edits had been saved.
    loadPass(file);
}

void TfrmSMB3::cmdLoadClick()
{
    if (cdcLoadSTA->Execute(this))
        loadConfirmed();
}

void TfrmSMB3::OpenSaveState(const QString &FileName)
{
    cdcLoadSTA->SetFileName(FileName);
    cdcLoadSTA->SetFilterIndex(1);
    loadConfirmed();
}

void TfrmSMB3::loadConfirmed()
{
    // Loaded from here on, whether or not the reading below succeeds.
    for (QWidget *control : std::initializer_list<QWidget *>{ui->lblLives, ui->lblSuit, ui->lblCoins,
                                                             ui->lblCards, ui->lblItems, ui->cmdSave})
        control->setEnabled(true);
    for (QWidget *control : std::as_const(m_controls))
        control->setEnabled(true);
    // Nothing shown belongs to the new file until it has been read from there.
    for (const Status::Field &field : Status::fields())
        setBelongs(field, false);
    showSaveTarget();
    if (cdcLoadSTA->FilterIndex() == 1)
        LoadState(cdcLoadSTA->FileName());
}

void TfrmSMB3::showSaveTarget()
{
    // Save writes into the dialog's file; the tooltip, and through it screen
    // readers, say which.
    ui->cmdSave->setToolTip(cdcLoadSTA->FilterIndex() == 1
                                ? QStringLiteral("Saves into %1").arg(QDir::toNativeSeparators(cdcLoadSTA->FileName()))
                                : QString());
}

void TfrmSMB3::cmdSaveClick()
{
    // As a click does, even from Ctrl+S: the number box being edited loses the
    // focus first, so that a number out of range is corrected before it is saved.
    ui->cmdSave->setFocus(Qt::ShortcutFocusReason);
    if (cdcLoadSTA->FilterIndex() == 1)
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
