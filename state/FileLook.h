// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// What a name leads to at one moment, from a single look that opens nothing: two
// looks that compare equal saw the same file with the same length and times.
struct FileLook
{
    bool found = false;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds; on Windows, as modified

    friend bool operator==(const FileLook &a, const FileLook &b)
    {
        return a.found == b.found && a.device == b.device && a.file == b.file && a.size == b.size
            && a.modified == b.modified && a.changed == b.changed;
    }
    friend bool operator!=(const FileLook &a, const FileLook &b) { return !(a == b); }
};

FileLook LookAt(const QString &fileName);
