// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Backups.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The copies a Save keeps of a state (Backups.h), as the window and the command
// line show them and put them back.
namespace Copies {

// One copy, with what it holds of the status.
struct Listed
{
    KeptCopy copy;
    // Lives, suit and coins as bytes, where the copy could be read.
    std::optional<int> lives, suit, coins;
    QString unreadable; // why not, where it could not
};

// The copies of fileName, newest first, each read through StatusFile.
std::vector<Listed> List(const QString &fileName);

// The copy's time as people read it, in local time with its offset:
// "2026-12-18 01:22:42 +0100".
QString Shown(const QDateTime &kept);

// Puts copy in place of the state fileName, through the same replace as a Save
// (StatusFile::replaceWhole), keeping a copy of the state as it is first.
// Refuses, writing nothing, a copy that is not one of fileName's copies or not a
// state of its format. Returns where the state as it was went; empty where it
// already held the copy and nothing was written. Throws EStreamError.
QString PutBack(const QString &copy, const QString &fileName);

// Tests run hook between PutBack's reading of the copy as a state and its reading
// of the copy's bytes; an empty function takes it away.
void SetBetweenReads(std::function<void()> hook);

} // namespace Copies
