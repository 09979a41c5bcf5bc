// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopiesWindow.h"

#include "Application.h"
#include "Backups.h"
#include "Copies.h"
#include "Shell.h"
#include "StatusFields.h"
#include "StreamErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Fills a list with the copies kept of one save state and acts on the chosen one. Each row carries
// its copy's path under PathRole, and both the path label and Put back take it from the current
// row, so no separate record of the choice has to be kept in step. The constructor builds the
// controls, connects them and then calls Refresh, which rebuilds the rows and selects the first.
// Putting a copy back rebuilds the list before CopyPutBack tells the owner where the replaced
// state went.
constexpr int PathRole = Qt::UserRole;

QLabel *plainLabel(QWidget *parent)
{
    // Names come from the file system: shown as they are, never as markup.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TfrmCopies::TfrmCopies(const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_fileName(fileName)
    , lblState(plainLabel(this))
    , lstCopies(new QTreeWidget(this))
    , lblPath(plainLabel(this))
    , cmdPutBack(new QPushButton(QStringLiteral("Put back"), this))
    , cmdShowInFolder(new QPushButton(QStringLiteral("Show in folder"), this))
    , cmdClose(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("frmCopies"));
    setWindowTitle(QStringLiteral("Copies of this save state"));
    lblState->setObjectName(QStringLiteral("lblState"));
    lstCopies->setObjectName(QStringLiteral("lstCopies"));
    lblPath->setObjectName(QStringLiteral("lblPath"));
    cmdPutBack->setObjectName(QStringLiteral("cmdPutBack"));
    cmdShowInFolder->setObjectName(QStringLiteral("cmdShowInFolder"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    lblState->setText(QStringLiteral("Copies kept of %1, newest first:").arg(QDir::toNativeSeparators(fileName)));
    lstCopies->setHeaderLabels(
        {QStringLiteral("Kept"), QStringLiteral("Lives"), QStringLiteral("Suit"), QStringLiteral("Coins")});
    lstCopies->setRootIsDecorated(false);
    lstCopies->setAllColumnsShowFocus(true);
    lstCopies->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCopies->setAccessibleName(QStringLiteral("Copies"));
    lstCopies->header()->setStretchLastSection(false);
    lstCopies->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With the last section's stretch off, the spare width goes to Suit, and Coins stays as narrow
    // as its contents.
    lstCopies->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    lstCopies->setMinimumWidth(440);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdPutBack);
    buttons->addWidget(cmdShowInFolder);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblState);
    layout->addWidget(lstCopies);
    layout->addWidget(lblPath);
    layout->addLayout(buttons);

    // Turns a member handler into a slot that runs inside TApplication::Run, so that what a
    // handler throws, as cmdShowInFolderClick does, reaches Run and not Qt's signal delivery.
    const auto command = [this](void (TfrmCopies::*handler)()) {
        return [this, handler] { TApplication::Run([this, handler] { (this->*handler)(); }); };
    };
    connect(cmdPutBack, &QPushButton::clicked, this, command(&TfrmCopies::cmdPutBackClick));
    connect(cmdShowInFolder, &QPushButton::clicked, this, command(&TfrmCopies::cmdShowInFolderClick));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstCopies, &QTreeWidget::currentItemChanged, this, &TfrmCopies::showChosen);
    Refresh();
}

void TfrmCopies::Refresh()
{
    lstCopies->clear();
    const QStringList &suits = Status::codes(Status::Kind::Suit);
    for (const Copies::Listed &copy : Copies::List(m_fileName)) {
        auto *item = new QTreeWidgetItem(lstCopies);
        item->setText(0, Copies::Shown(copy.copy.kept));
        // lives answers for all three values: suit and coins are dereferenced on its word alone,
        // so Copies::List must set them together.
        if (copy.lives) {
            item->setText(1, QString::number(*copy.lives));
            // A suit beyond the list shows as its number: with seven names, 6 shows the last name
            // and 7 shows "7".
            item->setText(2, *copy.suit < suits.size() ? suits[*copy.suit] : QString::number(*copy.suit));
            item->setText(3, QString::number(*copy.coins));
        } else {
            item->setText(2, QStringLiteral("cannot be read"));
        }
        item->setTextAlignment(1, Qt::AlignRight);
        item->setTextAlignment(3, Qt::AlignRight);
        // Set for unreadable copies too, so these can also be chosen and put back.
        item->setData(0, PathRole, copy.copy.path);
    }
    if (lstCopies->topLevelItemCount() > 0)
        lstCopies->setCurrentItem(lstCopies->topLevelItem(0));
    // Called outright because an empty list may change no current item and so send no signal; the
    // buttons and label would then keep their earlier state.
    showChosen();
}

void TfrmCopies::showChosen()
{
    const QTreeWidgetItem *item = lstCopies->currentItem();
    cmdPutBack->setEnabled(item != nullptr);
    // Depends on the folder alone, so it can be opened even when this state has no copies.
    cmdShowInFolder->setEnabled(QFileInfo(BackupFolder()).isDir());
    lblPath->setText(item ? QDir::toNativeSeparators(item->data(0, PathRole).toString())
                          : QStringLiteral("No copy of this save state has been kept in %1.")
                                .arg(QDir::toNativeSeparators(BackupFolder())));
}

void TfrmCopies::cmdPutBackClick()
{
    const QTreeWidgetItem *item = lstCopies->currentItem();
    if (!item)
        return;
    // The path is read before Refresh, whose clear() deletes the item. If PutBack throws, neither
    // the list nor the owner is touched.
    const QString kept = Copies::PutBack(item->data(0, PathRole).toString(), m_fileName);
    Refresh();
    // An empty path sends no signal, so the owner does not reload.
    if (!kept.isEmpty())
        Q_EMIT CopyPutBack(kept);
}

void TfrmCopies::cmdShowInFolderClick()
{
    const QString folder = BackupFolder();
    if (!Shell::Open(QUrl::fromLocalFile(folder).toString()))
        throw EReadError(QStringLiteral("The folder %1 could not be opened").arg(QDir::toNativeSeparators(folder)));
}
