// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

// The copies a Save has kept of one save state, newest first, each with when it
// was kept and the lives, suit and coins it holds. Put back puts the chosen one
// in place of the state, as a Save replaces a file, keeping the state as it is
// among the copies first; Show in folder opens the copies' folder.
class TfrmCopies : public QDialog
{
    Q_OBJECT

public:
    TfrmCopies(const QString &fileName, QWidget *parent = nullptr);

    // Lists the copies again, as the folder holds them now.
    void Refresh();

Q_SIGNALS:
    // A copy is now the state; kept is where the state as it was went.
    void CopyPutBack(const QString &kept);

public Q_SLOTS:
    void cmdPutBackClick();
    void cmdShowInFolderClick();

private:
    void showChosen();

    QString m_fileName;
    QLabel *lblState;
    QTreeWidget *lstCopies;
    QLabel *lblPath;
    QPushButton *cmdPutBack;
    QPushButton *cmdShowInFolder;
    QPushButton *cmdClose;
};
