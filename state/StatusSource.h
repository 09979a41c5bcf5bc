// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatusFields.h"

#include <QString>

#include <vector>

// Where one pass of the status fields reads and writes: a save state of any
// format (StatusFile) or the running game (LiveGame). The window and the command
// line ask it for fields and know nothing else of where the status lives. Every
// routine throws EStreamError (StreamErrors.h) with the reason in the player's
// words; nothing is written after a failure.
class StatusSource
{
public:
    virtual ~StatusSource() = default;

    // What Save writes into, for Save's tooltip and messages: the file's name, or
    // "the running game: RetroArch, Super Mario Bros. 3 (USA)".
    virtual QString target() const = 0;
    // The format, "FCEUX, compressed", or the emulator; empty until known.
    virtual QString format() const = 0;

    virtual int read(const Status::Field &field) = 0;

    // Throws what writing these fields would, and returns what they hold now.
    // With wholeFile, a file is read whole for keepBackup().
    virtual std::vector<int> checkWritable(const std::vector<const Status::Field *> &fields, bool wholeFile) = 0;

    // Keeps a copy of what the check read before the first write changes it;
    // nothing where no copy can be kept (the running game).
    virtual void keepBackup() = 0;
    // Where that copy is; empty until it is kept.
    virtual QString backupPath() const = 0;
    // Whether each write() changes the target at once, rather than finish().
    virtual bool writesInPlace() const = 0;
    // Whether the target may change between the check and the writes, as a
    // running game does every frame: then a byte the user did not set is not
    // written, lest it undo what the game wrote meanwhile.
    virtual bool changesWhileWritten() const { return false; }

    // Values outside 0-255 are skipped.
    virtual void write(const Status::Field &field, int value) = 0;
    // Puts what write() collected in place, if the target is still what the
    // check read.
    virtual void finish() = 0;
};
