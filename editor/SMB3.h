// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileLook.h"
#include "live/LiveGame.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Status {
struct Field;
}
class RunningGame;
class StatusFile;
class StatusSource;
class QAction;
class QFileSystemWatcher;
namespace Ui {
class TfrmSMB3;
}
class TGradientCaption;
class TOpenDialog;

// The editor window. Its controls are the only place where the status values live
// while the program runs; a save state is read and written a field at a time, in
// whatever form its emulator keeps it.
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
    // window shows what the file now holds. A field the user has not changed is
    // left as the file holds it when another program has changed its byte since
    // it was read. A file whose status plainly is not this game's (another game's
    // state) is written only once the user has said Yes to a question.
    void SaveState(const QString &FileName);
    // Tests answer that question here instead of a box: the hook is handed its
    // text and says whether to write.
    using QuestionHook = std::function<bool(const QString &question)>;
    static void SetQuestionHook(QuestionHook hook);

    // Everything that opens a save state without the Load dialog comes here: the
    // dialog is left as if the user had confirmed FileName, and the Load goes on
    // from there. Throws like cmdLoadClick.
    void OpenSaveState(const QString &FileName);
    // OpenSaveState once the event loop is back, its failure reported as a
    // command's: what asks for it (a drop, the window's first exposure) must not
    // wait on an error box.
    void OpenSaveStateLater(const QString &FileName);

    // Connects the window to the game an emulator runs, in place of a save state:
    // the window shows its status as a Load shows a state's and follows it while
    // it plays; Save writes into it. A confirmed Load goes back to files. Throws
    // like cmdLoadClick; the window is connected all the same, and tries again.
    void ConnectToGame(const LiveAddress &address = {});
    // ConnectToGame once the event loop is back, its failure reported as a command's.
    void ConnectToGameLater(const LiveAddress &address = {});
    // What ConnectToGame reaches the game through; tests put their own in place
    // of the emulator's network commands. Empty: the default.
    using GameMaker = std::function<std::unique_ptr<RunningGame>(const LiveAddress &address)>;
    static void SetGameMaker(GameMaker maker);
    // "Connect to the running game" (Ctrl+L), in the title bar's system menu.
    QAction *ConnectAction() const { return m_connect; }

    // The button commands. A failure ends a command as an exception; the buttons
    // reach them through TApplication::Run, which reports it.
public Q_SLOTS:
    void cmdCloseClick();
    void cmdAboutClick();
    void cmdLoadClick();
    void cmdSaveClick();
    // The system menu's "Copies of this save state…": the copies of the state
    // loaded, in a window of their own.
    void mnuCopiesClick();

protected:
    void showEvent(QShowEvent *event) override;
    // One local file dropped on the window is a confirmed Load of it.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // What the editor knows of one status field besides the value its control shows.
    struct FieldRecord
    {
        const Status::Field *field;
        QWidget *control;
        // The byte last read from the file; none once it may no longer hold there
        // (another file confirmed, or a read that failed).
        std::optional<int> read;
        // Set by the user since it was read: Save writes it whatever the file holds.
        bool changed = false;

        // Save writes no other field: after a failed Load the rest still shows
        // another file's values.
        bool belongs() const { return read || changed; }
    };

    // Load and Save: the file must not be refreshed under them.
    class Command
    {
    public:
        explicit Command(TfrmSMB3 &editor);
        ~Command();
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

    private:
        TfrmSMB3 &m_editor;
    };

    // The constructor's parts.
    void fitLabels();
    void setUpLoadDialog();
    void wireFields();
    void setUpTimers();
    void wireButtons();
    void setUpSystemMenu();
    // A handler run as one of the window's commands, its failures shown.
    std::function<void()> command(void (TfrmSMB3::*handler)());

    // Everything enabled, nothing shown read from the new source yet.
    void enterLoaded();
    void loadConfirmed();
    void loadFile(StatusFile &file);
    // The load pass: every field read from source into its control.
    void loadPass(StatusSource &source);
    // The save pass, for a file and the game alike: open() gives the source for
    // each try, afresh (nullptr: the user said No); readBack() shows what it holds
    // after the writes.
    void savePass(const std::function<StatusSource *()> &open, const std::function<void()> &readBack);
    void saveIntoGame();
    // Asks whether to write into source all the same, outside of its coded
    // bytes being no code of the game; No unless the user says Yes.
    bool writeForeignAnyway(const StatusSource &source, int outside);
    // Likewise for a game whose name is not this game's.
    bool writeIntoOtherGame(const RunningGame &game);
    bool ask(const QString &text, const QString &objectName);
    void readField(StatusSource &source, FieldRecord &record);
    FieldRecord &record(const Status::Field &field);
    // Any of the dialog's entries: the file says what it is.
    bool fileChosen() const;
    // A save state has been confirmed: the copies window has one to show.
    bool hasState() const;
    void showSaveTarget(const QString &format);
    // Where Save writes, as the notes name it.
    QString targetShown() const;
    int fieldValue(const FieldRecord &record) const;
    void setFieldValue(const FieldRecord &record, int value);
    void setChanged(FieldRecord &record);
    void setNotRead(FieldRecord &record);
    void showNote(const FieldRecord &record);

    // The window follows the loaded file while another program (the emulator)
    // writes it: once it has been quiet for a moment, every field the user has not
    // changed shows what the file holds.
    void watch(const QString &fileName);
    void fileMayHaveChanged();
    // Every field the user has not changed read again from source, after first()
    // (the game's one exchange); quiet about what fails.
    void refresh(StatusSource &source, const std::function<void()> &first = {});
    void followGame();
    void leaveGame();

    std::unique_ptr<Ui::TfrmSMB3> ui;
    TGradientCaption *RxGradientCaption1;
    TOpenDialog *cdcLoadSTA;
    std::vector<FieldRecord> m_fields; // in the order of Status::fields()
    QFileSystemWatcher *m_watcher;
    QTimer m_quiet;
    QString m_watched;
    FileLook m_seen; // the watched file when its fields were last read
    // Why the last Load of the chosen file failed, as the error box said it; empty
    // once its status has been read whole.
    QString m_loadFailure;
    FileLook m_watching; // the file the watch is on; not found until the first check knows it
    // Where the state as it was went at the last Save (or put back) that kept a
    // copy, and of which state.
    QString m_lastCopy;
    QString m_lastCopyOf;
    // The running game the window is connected to, in place of the dialog's file.
    std::unique_ptr<RunningGame> m_live;
    QTimer m_liveTimer; // the game's refresh
    QAction *m_connect;
    int m_allStatesEntry = 0; // the Load dialog's entry of every state's names
    int m_commands = 0;
    bool m_refreshWaits = false;
    bool m_placed = false;
};

// The single editor window, the program's main window.
extern TfrmSMB3 *frmSMB3;
