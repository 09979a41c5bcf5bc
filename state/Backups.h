// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileLook.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

// Copies of the save states that Saves change, so that nothing a Save replaces
// is lost: kept in BackupFolder() as "NAME (HASH) #N yyyy-MM-dd HH.mm.ss.zzz+hhmm.EXT",
// where HASH tells apart states of the same name in other folders, N counts the
// copies of each state in the order they were kept, whatever the clock says, the
// local time with its offset from UTC is for people, and EXT is the state's own
// extension, so that the Load dialog's entries and the file managers know the
// copy for what it is. NAME is shortened where the whole would not fit in a file
// name. The newest KeptCopies of each state stay. Copies named before, ending in
// the time in UTC ("…zzzZ", no extension), or without "#N", are still theirs.
inline constexpr int KeptCopies = 20;

// One copy of a state, as listed.
struct KeptCopy
{
    QString path;
    quint64 number = 0; // 0 for names that carry none
    QDateTime kept;     // as the name tells it; invalid where it tells none or was not read
};

// The copies of the state fileName in BackupFolder(), newest first. Only looks:
// no folder is made.
std::vector<KeptCopy> CopiesOf(const QString &fileName);

// What a copy's name adds after the state's for its extension: ".fc0" for
// "World 1.fc0", ".state.auto" for RetroArch's "Game.state.auto", nothing for a
// name without one.
QString CopyExtension(const QString &fileName);
// The time as a copy's name gives it: "2026-12-18 01.22.42.153+0100".
QString CopyStamp(const QDateTime &time);

// Tests set the clock copies are named by here; an empty function brings back
// the system's.
void SetCopyClock(std::function<QDateTime()> clock);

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
    // The copies of this state, oldest first, without making the folder.
    std::vector<KeptCopy> copies() const;

private:
    // Makes the folder where needed and lists the copies of this state in it,
    // oldest first, without their times.
    std::vector<KeptCopy> survey();
    std::vector<KeptCopy> list(bool times) const;
    QString nameFor(quint64 number) const;
    // Keeps one copy through make(name), which says whether it kept one, found
    // the name taken, or keeps nothing here.
    enum class Made { Kept, NameTaken, Nothing };
    template<typename Make>
    bool keep(Make make);
    void prune(const std::vector<KeptCopy> &before) const;
    [[noreturn]] void fail(const QString &why) const;

    QString m_fileName;
    QString m_folder;
    QString m_prefix; // "NAME (HASH) "
    QString m_olderPrefix; // as names without the extension had NAME shortened
    QString m_extension;
    QString m_path;   // the copy kept, once kept
};
