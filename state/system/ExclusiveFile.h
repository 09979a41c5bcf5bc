// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>

#include "FileLook.h"

class QByteArray;

// The one place where a save state meets the operating system; each platform has
// a file of its own. Nothing here throws: PassFile turns refusals into the errors
// the user sees.

// Which file a name led to: the same identity means the same file, whatever its
// name is now.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.device == b.device && a.file == b.file;
    }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }
};

// A save state held for one routine. On Linux, find() looks at what a name leads
// to without opening it for any transfer, so a device or a FIFO is refused before
// it can act, and open() then opens that very file, not whatever the name leads to
// by then, for this holder alone. On Windows, where a device acts on any open and
// no FIFO lies in a folder, find() takes the name and open() opens it and looks
// at what it opened. close() lets go of the data and the locks; what holdOn()
// keeps stays until the destructor, which lets go of everything on every path.
class ExclusiveFile
{
public:
    // Checking reads the bytes a write is about to replace, under a write's lock.
    enum Mode { ForReading, ForWriting, ForChecking };
    // Why find() or open() said no.
    enum class Refusal {
        None,
        Missing,            // no such file, or a folder on its way that is none
        DanglingLink,       // a symbolic link whose target does not exist
        NoPermission,       // the file is closed to this user
        FolderNoPermission, // a folder on its way is
        Held,               // another program holds it or has locked it
        Folder,
        Device,
        Fifo,
        Socket,
        ReadOnlyFileSystem, // for a write
        NoHandleFolder,     // the system gives no way to reopen the file found
        Other               // systemError() says why, in the system's words
    };

    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile &) = delete;
    ExclusiveFile &operator=(const ExclusiveFile &) = delete;

    // False when the name leads to nothing, or to anything but a regular file,
    // with refusal() saying which (on Windows, open() says so).
    bool find(const QString &fileName);
    // Once open.
    FileIdentity identity() const { return m_identity; }

    // After a successful find(): false when the file cannot be opened in this mode
    // or another program holds it, with refusal() saying which. Never creates or
    // truncates.
    bool open(Mode mode);
    Refusal refusal() const { return m_refusal; }
    // Once open: keeps the file after close(), without access to its data, so
    // that no other file can be given its identity while this holder lives. On
    // Linux it also holds the pass's own lock, shared for reading and exclusive
    // otherwise, on a byte far past any data: another Quillborne's pass is kept
    // out between this pass's transfers, while programs that lock the whole file
    // meet it and programs that lock nothing are not hindered. Asked again for a
    // write, it makes a reader's lock exclusive.
    bool holdOn(Mode mode);
    // The system's own words for the last failure of find(), open(), read(),
    // writeByte() or close(); empty where it gave none.
    QString systemError() const { return m_systemError; }
    // The file's length once open for writing or checking.
    qint64 size() const { return m_size; }

    // The open file as one look sees it: identity, length and times.
    FileLook look() const;

    // -1 on error, else the number of bytes moved (0 up to count).
    long long read(qint64 offset, unsigned char *bytes, long long count);
    long long writeByte(qint64 offset, unsigned char byte);

    // Lets go of what open() took. False when the system reports an error at the
    // close: on network file systems a write may fail only then.
    bool close();

private:
    void release();

    bool refuse(Refusal refusal);

    FileIdentity m_identity;
    Refusal m_refusal = Refusal::None;
    QString m_systemError;
    qint64 m_size = 0;
#ifdef Q_OS_WIN
    QString m_fileName;
    void *m_found = nullptr; // HANDLE, opened without access to the data
    void *m_handle = nullptr;
#else
    int m_found = -1; // O_PATH
    int m_fd = -1;
    int m_passLock = -1; // holds the pass's lock, moves no data
    bool m_passLockExclusive = false;
#endif
};

// Puts content in place of the file at target (no link: the file itself) through
// a new file in the same folder, with target's owner and permissions where its
// file system keeps them; only if target is still the file that expected saw at
// the last look, and never dropping a file that it did not see. On every result
// but Done, target is as it was (or as another program has saved it since) and
// no new file stays behind.
enum class Replacement {
    Done,
    Changed,           // target is no longer the file expected
    FolderNotWritable, // the new file cannot be made beside target
    NotMade,           // nor for another reason
    NotWritten,        // the new file could not be written in full and flushed
    NotRenamed,        // it could not take target's place
    Stopped            // keep said no
};

// Where the caller steps in. seam(false) runs between the new file's flush and
// the last look, seam(true) right after it: where tests change the file. keep,
// where given, keeps the replaced file among the copies and may stop the replace
// (Stopped): where the system swaps two names at once, the new file and target
// are swapped, keep is handed the temporary name the old file then has, once it
// is checked to be the file expected (else they are swapped back: Changed), and
// a stop swaps them back; elsewhere keep is handed target itself right before the
// new file is renamed over it, and must check which file it finds.
struct ReplaceHooks
{
    std::function<void(bool looked)> seam;
    std::function<bool(const QString &replaced)> keep;
};

// What a replace came to: made is the new file's look once it is in place (Done),
// why the system's words for a failure, where it gave any.
struct Replaced
{
    Replacement result = Replacement::Done;
    FileLook made;
    QString why;
};

Replaced ReplaceWhole(const QString &target, const QByteArray &content, const FileLook &expected,
                      const ReplaceHooks &hooks = {});

// A name's last part shortened, where needed, so that room more characters still
// fit in the longest name the file system allows, and cut only between
// characters.
QString FittedName(const QString &name, int room);

// Makes folder, and what leads to it, where it does not exist yet: the last one
// for its owner alone. One that exists, or a link to one, is left as it is.
bool MakeOwnFolder(const QString &folder, QString &why);

// Writes content as a new file that appears under name only once it is whole
// and flushed; Exists when the name is taken, by anything, a link included.
enum class NewFile { Done, Exists, Failed };
NewFile WriteNewFile(const QString &name, const QByteArray &content, QString &why);

// Makes the names just given in folder last.
void FlushFolder(const QString &folder);

// Gives the file at existing (no link: the file itself) a second name, link, in
// another folder, never over an existing name (Exists). Elsewhere when the two lie
// on different file systems, or the system keeps no second names there.
enum class Linking { Done, Exists, Elsewhere, Failed };
Linking LinkFile(const QString &existing, const QString &link, QString &why);
