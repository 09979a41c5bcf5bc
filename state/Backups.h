// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileLook.h"

#include <QByteArray>
#include <QString>

// Copies of the save states that Saves change, so that nothing a Save replaces
// is lost: kept in BackupFolder() as "NAME (HASH) yyyy-MM-dd HH.mm.ss.zzzZ" (UTC), where
// HASH tells apart states of the same name in other folders. The newest KeptCopies
// of each state stay.
inline constexpr int KeptCopies = 20;

// $XDG_STATE_HOME/quillborne/backups, by default ~/.local/state/quillborne/backups;
// on Windows %LOCALAPPDATA%\Quillborne\backups.
QString BackupFolder();
// The same as the help and the manual page give it, before any variable is read.
QString BackupFolderInWords();

// One copy of one state, for one Save. Every failure throws EWriteError naming the
// state and the folder: a Save that cannot keep its copy writes nothing.
class Backup
{
public:
    explicit Backup(const QString &fileName);

    // Keeps content, the state as the pass read it, as its copy.
    void keepCopy(const QByteArray &content);
    // Keeps the file at target itself, a second name for the very file, where the
    // folder lies on its file system: an emulator's write that lands in it after
    // the Save has put another file in its place is kept too. Elsewhere, or when
    // target is no longer the file expected, keeps content instead.
    void keepFile(const QString &target, const FileLook &expected, const QByteArray &content);
    // Takes back what keep made, for a Save that then changed nothing.
    void drop();

    QString path() const { return m_path; }

private:
    QString newName(const QString &folder) const;
    void prune(const QString &folder) const;
    [[noreturn]] void fail(const QString &folder, const QString &why) const;

    QString m_fileName;
    QString m_prefix; // "NAME (HASH) "
    QString m_path;   // the copy kept, once kept
};
