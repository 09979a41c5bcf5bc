// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SaveFormat.h"

#include <vector>

// Every format the program knows, each made in a file of its own.
const SaveFormat &NestenStates();
const SaveFormat &FceuxStates();
const SaveFormat &MednafenStates();
const SaveFormat &RetroArchStates();
const SaveFormat &NestopiaStates();
const SaveFormat &MesenStates();
const SaveFormat &Mesen2States();

// Every format, NESten's first, in the order the user sees them listed: the Load
// dialog, --help, the desktop's file types and the README all come from here.
const std::vector<const SaveFormat *> &SaveFormats();

// The format of a file that starts with head. A file no other format claims is
// NESten's, which has no signature of its own; that format then refuses what
// plainly cannot be one of its states.
const SaveFormat &FormatOf(const QByteArray &head);

// The format that would claim head were one bit of it flipped, or none.
const SaveFormat *NearlyClaimedBy(const QByteArray &head);

// What a file that starts with head and is size bytes long plainly is, when it is
// no save state at all or one of an emulator that no format serves: "a zip
// archive (a BizHawk save state?)". Empty otherwise.
QString KindOfOtherFile(const QByteArray &head, qint64 size);

// The file names a pattern of patterns() stands for, each a glob without brackets:
// "*.fc[0-9]" gives "*.fc0" to "*.fc9", for the desktop's file types, which match
// such globs in any case of letters.
QStringList Globs(const QString &pattern);
