// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileLook.h"
#include "StreamErrors.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ExclusiveFile;

// Tests reach in here, between the moment a routine has found its file and the
// moment it opens it, to change the file under it or to fail the transfer. Offset
// is the byte about to move, or the first offset that checkWritable checks. A
// patch is a write in an open that may first read the file, as a check does.
// Replace comes in a replace, once the new file is written and flushed and
// before the last look at the file it replaces; Swap after that look, right
// before the new file takes the old one's place; offset is 0 for both.
enum class Transfer { Check, Read, Write, Patch, Replace, Swap };
using TransferHook = std::function<void(Transfer transfer, qint64 offset)>;
void SetTransferHook(TransferHook hook);

// What a write finds when another program has saved into the file since the pass
// read it.
EWriteError ChangedSinceRead(const QString &fileName);

// The file one pass of transfers works on. Its first transfer notes which file the
// name leads to and keeps a handle on it that moves no data and locks nothing, so
// that the file cannot vanish and hand its identity to another one; every later
// transfer refuses any other file found under that name (the emulator saving
// through a new file renamed over the old one), so a pass never spreads over two
// files. Handles that move data still live for one transfer only.
class PassFile
{
public:
    explicit PassFile(const QString &fileName);
    ~PassFile();
    PassFile(const PassFile &) = delete;
    PassFile &operator=(const PassFile &) = delete;

    QString fileName() const { return m_fileName; }

    // The file as one transfer holds it open, for a reader that must look at it
    // before it knows which bytes it wants.
    class Open
    {
    public:
        // As readByteAt.
        int byteAt(qint64 offset);
        // As checkWritable; only in a check or a patch.
        std::vector<int> bytesAt(const std::vector<qint64> &offsets);
        // As writeByteAt; only in a patch.
        void writeByte(qint64 offset, int value);
        // The file from its start: up to count bytes, fewer where it ends.
        QByteArray bytes(qint64 count);
        FileLook look() const;

    private:
        friend class PassFile;
        Open(PassFile &pass, ExclusiveFile &file);
        PassFile &m_pass;
        ExclusiveFile &m_file;
    };

    // Opens the file for transfer, as the routines below do, and hands it to work
    // while it is held; offset is what the hook is told.
    void transfer(Transfer transfer, qint64 offset, const std::function<void(Open &file)> &work);

    int readByteAt(qint64 offset);
    void writeByteAt(qint64 offset, int value);

    // Opens the file as a write does and throws what the first write of these
    // offsets, in this order, would throw if it failed: a pass that checks first
    // writes either all its bytes or none, short of a change in between. Returns
    // the bytes the offsets hold now, in the same order, read in that same open.
    std::vector<int> checkWritable(const std::vector<qint64> &offsets);

    // Puts content in place of the whole file, through a new file renamed over
    // it, if the file is still the one that read saw: a save state that has to be
    // encoded again is never rewritten in place, where a failure would leave it
    // cut short. A name that is a symbolic link stays one; its target is replaced.
    // Returns the look of the file now in place. keep, where given, keeps the
    // replaced file among the copies (ReplaceWhole says when and under which
    // name); what it throws ends the replace with the file left as it was, and
    // false ends it as a file changed since it was read.
    FileLook replace(const QByteArray &content, const FileLook &read,
                     const std::function<bool(const QString &replaced)> &keep = {});

private:
    std::unique_ptr<ExclusiveFile> open(Transfer transfer, qint64 offset);
    void done(std::unique_ptr<ExclusiveFile> file);

    QString m_fileName;
    std::unique_ptr<ExclusiveFile> m_anchor;
};
