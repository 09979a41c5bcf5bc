// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileLook.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Copies of the save states that Saves change, so that nothing a Save replaces
// is lost: kept in BackupFolder() as "NAME (HASH) #N yyyy-MM-dd HH.mm.ss.zzzZ",
// where HASH tells apart states of the same name in other folders, N counts the
// copies of each state in the order they were kept, whatever the clock says, and
// the time (UTC) is for people. NAME is shortened where the whole would not fit
// in a file name. The newest KeptCopies of each state stay.
inline constexpr int KeptCopies = 20;

// $XDG_STATE_HOME/quillborne/backups, by default ~/.local/state/quillborne/backups;
// on Windows %LOCALAPPDATA%\Quillborne\backups.
QString BackupFolder();
// The same as the help and the manual page give it, before any variable is read.
QString BackupFolderInWords();

// One copy of one state, for one Save. Every failure throws EWriteError naming the
// state and the folder: a Save that cannot keep its copy writes nothing. A copy
// appears under its name only once it is whole and on disk.
class Backup
{
public:
    explicit Backup(const QString &fileName);

    // Keeps content, the state as the pass read it, as its copy.
    void keepCopy(const QByteArray &content);
    // Keeps the file at replaced itself, a second name for the very file, where the
    // folder lies on its file system: an emulator's write that lands in it after
    // the Save has put another file in its place is kept too; elsewhere keeps
    // content. False, keeping nothing, when replaced is no longer the file
    // expected, with the length and time of writing it had.
    bool keepFile(const QString &replaced, const FileLook &expected, const QByteArray &content);
    // Takes back what keep made, for a Save that then changed nothing.
    void drop();

    QString path() const { return m_path; }

private:
    struct Kept
    {
        quint64 number; // 0 for names that carry none
        QString name;
    };
    // Makes the folder where needed and lists the copies of this state in it,
    // oldest first.
    std::vector<Kept> survey();
    QString nameFor(quint64 number) const;
    // Keeps one copy through make(name), which says whether it kept one, found
    // the name taken, or keeps nothing here.
    enum class Made { Kept, NameTaken, Nothing };
    template<typename Make>
    bool keep(Make make);
    void prune(const std::vector<Kept> &before) const;
    [[noreturn]] void fail(const QString &why) const;

    QString m_fileName;
    QString m_folder;
    QString m_prefix; // "NAME (HASH) "
    QString m_path;   // the copy kept, once kept
};
