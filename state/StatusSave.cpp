// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusSave.h"

#include "FailureText.h"
#include "StatusSource.h"
#include "StreamErrors.h"

#include <QDir>

namespace StatusSave {

namespace {

int held(const Outcome &outcome, const Status::Field *field)
{
    return outcome.found[static_cast<std::size_t>(field - Status::fields().data())];
}

// Nothing is written when an expectation fails or, unless forced, when the bytes
// plainly hold no status of this game.
bool refused(Outcome &outcome, const Options &options)
{
    for (const Expectation &expected : options.expects) {
        if (held(outcome, expected.field) != expected.byte)
            outcome.mismatch.push_back({expected.field, held(outcome, expected.field)});
    }
    outcome.outsideCodes = Status::outsideCodes(outcome.found);
    outcome.refused = !outcome.mismatch.empty()
        || (options.refuseForeignStatus && outcome.outsideCodes > Status::MostOutsideCodes);
    return outcome.refused;
}

// The edits to write, with the changes among them noted in outcome.
std::vector<const Edit *> writesOf(const StatusSource &file, const std::vector<Edit> &edits, Outcome &outcome)
{
    std::vector<const Edit *> writes;
    for (const Edit &edit : edits) {
        const int now = held(outcome, edit.field);
        // Another program (the emulator) wrote this byte since the user saw it,
        // and the user did not set it: what the file holds now is newer.
        if (!IsByte(edit.value) || (edit.unlessChangedFrom && *edit.unlessChangedFrom != now))
            continue;
        // The running game may write it between the check and the write: only
        // what the user set goes in.
        if (edit.unlessChangedFrom && file.changesWhileWritten())
            continue;
        writes.push_back(&edit);
        if (now != edit.value)
            outcome.changes.push_back({edit.field, now, edit.value});
    }
    return writes;
}

// Every byte, changed or not, as a Save always has: the file ends up holding what
// the window shows. The running game writes only what the user set.
void writeAll(StatusSource &file, const std::vector<const Edit *> &writes, const Outcome &outcome)
{
    QStringList written; // the changes already in the file
    try {
        for (const Edit *edit : writes) {
            file.write(*edit->field, edit->value);
            if (file.writesInPlace() && held(outcome, edit->field) != edit->value)
                written << edit->field->name;
        }
    } catch (const EStreamError &error) {
        if (written.isEmpty())
            throw;
        // Stopped half-way, by another program's save or a failure: say what the
        // file holds now, and where the state as it was is.
        QString message = FailureText(error.message())
            + QStringLiteral("\n%1 had already been written").arg(written.join(QStringLiteral(", ")));
        if (!file.backupPath().isEmpty())
            message += QStringLiteral("; the copy %1 holds the save state as it was")
                           .arg(QDir::toNativeSeparators(file.backupPath()));
        throw EWriteError(message);
    }
}

} // namespace

Outcome Save(StatusSource &file, const std::vector<Edit> &edits, const Options &options)
{
    Outcome outcome;
    // Every field, though fewer are written: the file must hold the whole status,
    // whose codes tell whether it is this game's, and expectations may name any.
    std::vector<const Status::Field *> all;
    for (const Status::Field &field : Status::fields())
        all.push_back(&field);
    outcome.found = file.checkWritable(all, options.backup && !options.dryRun);
    if (refused(outcome, options))
        return outcome;
    const std::vector<const Edit *> writes = writesOf(file, edits, outcome);
    if (options.dryRun)
        return outcome;
    if (options.backup && !outcome.changes.empty())
        file.keepBackup();
    writeAll(file, writes, outcome);
    file.finish();
    return outcome;
}

} // namespace StatusSave
