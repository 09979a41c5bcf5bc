// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PassFile.h"
#include "StatusFields.h"
#include "StatusSource.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class Backup;
class SaveFormat;
struct Decoded;

// One pass of the status fields over one save state, whatever emulator wrote it.
// The pass's first transfer finds the state's format from what the file holds.
// NESten states are moved a byte at a time, each in an open of its own. A state
// that must be read whole is read in that first open and its fields are served
// from it; an uncompressed one is still written a byte at a time, in place, while
// a compressed one is encoded again by finish() and put in place of the file.
class StatusFile : public StatusSource
{
public:
    explicit StatusFile(const QString &fileName);
    ~StatusFile() override;
    StatusFile(const StatusFile &) = delete;
    StatusFile &operator=(const StatusFile &) = delete;

    QString fileName() const { return m_file.fileName(); }
    QString target() const override { return fileName(); }

    // The format the file was read as, "FCEUX, compressed"; empty until the first
    // transfer has looked.
    QString format() const override;
    // Finds the format with a look at the file and nothing more, if no transfer
    // has yet.
    void recognise();
    // The format the file was read as; none until the first transfer has looked.
    const SaveFormat *saveFormat() const { return m_format; }
    // For a state read whole: the look of the file whose state the pass holds,
    // as read, or as this pass last wrote it. Not found otherwise.
    FileLook look() const { return m_state ? m_read : FileLook(); }

    int read(const Status::Field &field) override;

    // As PassFile::checkWritable, for these fields: throws what their writes
    // would, and returns what they hold now. A state read whole is read again
    // here, under a write's lock, so that writes start from the file as it is;
    // with wholeFile, so is any other, for keepBackup().
    std::vector<int> checkWritable(const std::vector<const Status::Field *> &fields, bool wholeFile = false) override;

    // Keeps a copy of the state as the check read it (Backups.h), before the first
    // write changes it. A state encoded again keeps the replaced file itself, in
    // finish(), right before it is replaced. Throws EWriteError.
    void keepBackup() override;

    // Where the copy keepBackup() kept is; empty until it is kept.
    QString backupPath() const override;
    // Whether write() changes the file itself, rather than the state finish() puts
    // in its place.
    bool writesInPlace() const override;

    // Values outside 0-255 are skipped. A state read whole and patched in place
    // is written only while the file holds exactly what the pass read there and
    // wrote since: another program's save in between ends the pass.
    void write(const Status::Field &field, int value) override;

    // Puts what write() changed in a state that has to be encoded again in place
    // of the file, if the file is still the one that the check read. Nothing to do
    // for states written in place, or when no byte changed.
    void finish() override;

    // Puts content, a whole state, in place of the file through the same replace
    // as finish(), if the file is a state of format; with backup, the file
    // replaced is kept among its copies first (backupPath()). False, writing
    // nothing, where the file holds content already. Throws EStreamError.
    bool replaceWhole(const QByteArray &content, const SaveFormat &format, bool backup);

private:
    qint64 fixedOffset(const Status::Field &field) const;
    qint64 stateOffset(const Status::Field &field) const;
    // Tells the format of the open file and reads its state, where it is read
    // whole; returns the file where it read it whole, else nothing.
    QByteArray survey(PassFile::Open &file);
    // Puts content in place of the file read, with its look read, keeping the file
    // replaced as the copy where one is due (original, its bytes, where the copies
    // cannot link to it); takes back the copy where nothing was replaced.
    FileLook replaceKeeping(const QByteArray &content, const FileLook &read, const QByteArray &original);

    PassFile m_file;
    const SaveFormat *m_format = nullptr;
    std::unique_ptr<Decoded> m_state; // a state read whole
    bool m_checked = false;           // m_state is what the check read
    QByteArray m_original;            // the file m_state came from, with the pass's patches
    FileLook m_read;                  // which file that was, as last read or written
    bool m_changed = false;
    QByteArray m_checkedFile;         // a state moved byte by byte, as the check read it whole
    std::unique_ptr<Backup> m_backup; // kept, or to be kept by finish()
};
