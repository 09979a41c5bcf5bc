// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

struct FileLook;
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

// A save state held for one routine. find() looks at what a name leads to without
// opening it for any transfer, so a device or a FIFO is refused before it can act;
// open() then opens that very file, not whatever the name leads to by then, for
// this holder alone. close() lets go of the data and the locks; the handle of
// find() stays until the destructor, which lets go of everything on every path.
class ExclusiveFile
{
public:
    // Checking reads the bytes a write is about to replace, under a write's lock.
    enum Mode { ForReading, ForWriting, ForChecking };
    enum class Refusal {
        None,
        Held,         // cannot be opened in this mode, or another program holds it
        NoHandleFolder // the system gives no way to reopen the file found
    };

    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile &) = delete;
    ExclusiveFile &operator=(const ExclusiveFile &) = delete;

    // False when the name leads to nothing, or to anything but a regular file.
    bool find(const QString &fileName);
    FileIdentity identity() const { return m_identity; }

    // After a successful find(): false when the file cannot be opened in this mode
    // or another program holds it, with refusal() saying which. Never creates or
    // truncates.
    bool open(Mode mode);
    Refusal refusal() const { return m_refusal; }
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

    FileIdentity m_identity;
    Refusal m_refusal = Refusal::None;
    qint64 m_size = 0;
#ifdef Q_OS_WIN
    void *m_found = nullptr; // HANDLE, opened without access to the data
    void *m_handle = nullptr;
#else
    int m_found = -1; // O_PATH
    int m_fd = -1;
#endif
};

// Puts content in place of the file at target (no link: the file itself) through
// a new file in the same folder, with target's permissions, renamed over it; and
// only if target is still the file that expected saw, right before the rename.
// Otherwise, or on failure, target is left as it was and no new file stays behind.
// made is the new file's look once it is in place.
enum class Replacement { Done, Changed, Failed };
Replacement ReplaceWhole(const QString &target, const QByteArray &content, const FileLook &expected, FileLook &made,
                         QString &why);
