// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatusFields.h"

#include <optional>
#include <vector>

class StatusSource;

// The one way status fields are written into a save state, for the window's Save
// and the command line's --set alike: one check that every field can be written
// and what each holds now, then the writes in the order of the field map, then
// the state put back in its emulator's form.
namespace StatusSave {

struct Edit
{
    const Status::Field *field;
    int value; // outside 0-255: nothing is written
    // The byte the user saw there, for a field the user did not set: written only
    // while the file still holds it, so that the emulator's newer byte stays.
    std::optional<int> unlessChangedFrom;
};

struct Expectation
{
    const Status::Field *field;
    int byte;
};

struct Options
{
    std::vector<Expectation> expects; // any that fails: nothing is written
    bool dryRun = false;              // find the changes, write nothing
    // Refuse a file most of whose coded bytes lie outside their codes, which
    // plainly holds no status of this game.
    bool refuseForeignStatus = false;
    bool backup = true; // keep a copy of the state before its first change
};

struct Change
{
    const Status::Field *field;
    int from;
    int to;
};

struct Outcome
{
    std::vector<int> found;            // what every field held at the check, in field-map order
    std::vector<Expectation> mismatch; // expectations the file did not meet, with what it held
    int outsideCodes = 0;
    bool refused = false;        // for the mismatch or the foreign status: nothing was written
    std::vector<Change> changes; // written, or for a dry run to be written
};

// edits in the order of the field map. Throws what the file's routines throw.
Outcome Save(StatusSource &file, const std::vector<Edit> &edits, const Options &options);

} // namespace StatusSave
