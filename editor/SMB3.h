#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>

#include <memory>

namespace Status {
struct Field;
}
class PassFile;
namespace Ui {
class TfrmSMB3;
}
class TGradientCaption;
class TOpenDialog;

// The editor window. Its controls are the only place where the status values live
// while the program runs; the save state itself is only ever touched a byte at a time.
class TfrmSMB3 : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSMB3(QWidget *parent = nullptr);
    ~TfrmSMB3() override;

    // Reads the 34 status fields of the file into the controls, one by one.
    void LoadState(const QString &FileName);
    // Writes the fields that belong to the file from the controls into it, after
    // checking that all of them can be written, then loads the 34 back so that the
    // window shows what the file now holds.
    void SaveState(const QString &FileName);

    // Everything that opens a save state without the Load dialog comes here: the
    // dialog is left as if the user had confirmed FileName, and the Load goes on
    // from there. Throws like cmdLoadClick.
    void OpenSaveState(const QString &FileName);
    // OpenSaveState once the event loop is back, its failure reported as a
    // command's: what asks for it (a drop, the window's first exposure) must not
    // wait on an error box.
    void OpenSaveStateLater(const QString &FileName);

    // The button commands. A failure ends a command as an exception; the buttons
    // reach them through TApplication::Run, which reports it.
public Q_SLOTS:
    void cmdCloseClick();
    void cmdAboutClick();
    void cmdLoadClick();
    void cmdSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    // One local file dropped on the window is a confirmed Load of it.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void loadConfirmed();
    void loadPass(PassFile &file);
    void showSaveTarget();
    int fieldValue(const Status::Field &field) const;
    void setFieldValue(const Status::Field &field, int value);
    // A field belongs to the current save state once the load pass has read it
    // from there, or once the user has changed it since the file was confirmed.
    // Save writes no other field: after a failed Load the rest still shows
    // another file's values.
    void setBelongs(const Status::Field &field, bool belongs);

    std::unique_ptr<Ui::TfrmSMB3> ui;
    TGradientCaption *RxGradientCaption1;
    TOpenDialog *cdcLoadSTA;
    QHash<const Status::Field *, QWidget *> m_controls;
    QSet<const Status::Field *> m_belonging;
    bool m_placed = false;
};

// The single editor window, the program's main window.
extern TfrmSMB3 *frmSMB3;
