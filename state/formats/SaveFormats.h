// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SaveFormat.h"

#include <vector>

// Every format the program knows, each made in a file of its own: NestenStates()
// and the others of FormatList.h.
#define QUILLBORNE_FORMAT(made) const SaveFormat &made();
#include "FormatList.h"
#undef QUILLBORNE_FORMAT

// Every format, in the order of FormatList.h.
const std::vector<const SaveFormat *> &SaveFormats();

// What the first bytes of a file tell, found in one look at every format's starts.
struct Recognition
{
    // The format of the file. A file no other format claims is NESten's, which has
    // no signature of its own; that format then refuses what plainly cannot be one
    // of its states.
    const SaveFormat *format = nullptr;
    // The format that would claim head were one bit of it flipped, or none: how a
    // damaged state of another format would pass for a NESten state.
    const SaveFormat *nearly = nullptr;
};
Recognition Recognise(const QByteArray &head);

// The format of a file that starts with head: Recognise(head).format.
const SaveFormat &FormatOf(const QByteArray &head);

// What a file that starts with head and is size bytes long plainly is, when it is
// no save state at all or one of an emulator that no format serves: "a zip
// archive (a BizHawk save state?)". Empty otherwise.
QString KindOfOtherFile(const QByteArray &head, qint64 size);

// The file names a pattern of patterns() stands for, each a glob without brackets:
// "*.fc[0-9]" gives "*.fc0" to "*.fc9", for the desktop's file types, which match
// such globs in any case of letters.
QStringList Globs(const QString &pattern);
