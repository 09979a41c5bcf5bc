// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusSave.h"

#include "FailureText.h"
#include "Functions.h"
#include "StatusSource.h"

#include <QDir>

namespace StatusSave {

Outcome Save(StatusSource &file, const std::vector<Edit> &edits, const Options &options)
{
    Outcome outcome;
    // Every field, though fewer are written: the file must hold the whole status,
    // whose codes tell whether it is this game's, and expectations may name any.
    std::vector<const Status::Field *> all;
    for (const Status::Field &field : Status::fields())
        all.push_back(&field);
    outcome.found = file.checkWritable(all, options.backup && !options.dryRun);
    const auto holds = [&outcome](const Status::Field *field) {
        return outcome.found[static_cast<std::size_t>(field - Status::fields().data())];
    };

    for (const Expectation &expected : options.expects) {
        if (holds(expected.field) != expected.byte)
            outcome.mismatch.push_back({expected.field, holds(expected.field)});
    }
    outcome.outsideCodes = Status::outsideCodes(outcome.found);
    if (!outcome.mismatch.empty()
        || (options.refuseForeignStatus && outcome.outsideCodes > Status::MostOutsideCodes)) {
        outcome.refused = true;
        return outcome;
    }

    std::vector<const Edit *> writes;
    for (const Edit &edit : edits) {
        const int now = holds(edit.field);
        // Another program (the emulator) wrote this byte since the user saw it,
        // and the user did not set it: what the file holds now is newer.
        if (!IsByte(edit.value) || (edit.unlessChangedFrom && *edit.unlessChangedFrom != now))
            continue;
        if (edit.unlessChangedFrom && file.changesWhileWritten())
            continue;
        writes.push_back(&edit);
        if (now != edit.value)
            outcome.changes.push_back({edit.field, now, edit.value});
    }
    if (options.dryRun)
        return outcome;
    if (options.backup && !outcome.changes.empty())
        file.keepBackup();
    // Every byte, changed or not, as a Save always has: the file ends up holding
    // what the window shows. The running game writes only what the user set.
    QStringList written; // the changes already in the file
    try {
        for (const Edit *edit : writes) {
            file.write(*edit->field, edit->value);
            if (file.writesInPlace() && holds(edit->field) != edit->value)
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
    file.finish();
    return outcome;
}

} // namespace StatusSave
