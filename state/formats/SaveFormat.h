// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatusFields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// Each emulator's save states in a file of their own, behind this one interface.
// A format knows its files by what they hold, finds the console's RAM and the
// cartridge's work RAM in them, and writes a state back in its emulator's own form.
// Formats see bytes only: opening, locking and replacing files is the pass's work.

// Where the two memories of the status lie in a decoded state.
struct Layout
{
    qint64 consoleRam = 0; // offset of $0000
    qint64 workRam = 0;    // offset of $6000

    qint64 offsetOf(const Status::Field &field) const
    {
        return (field.memory() == Status::Memory::Console ? consoleRam : workRam) + field.offsetInMemory();
    }
};

// A state as its emulator reads it, once whatever wraps it (compression) is taken off.
struct Decoded
{
    QByteArray bytes;
    Layout layout;
    // The bytes are the file's own from this offset on: a field can be patched
    // in place in the file. Otherwise the whole file is encoded again.
    std::optional<qint64> inPlaceAt;

    // How the state is kept, as the user may want to know: a state that is the
    // file's own bytes is "uncompressed"; one encoded again, "compressed".
    QString form() const { return inPlaceAt ? QStringLiteral("uncompressed") : QStringLiteral("compressed"); }
};

// A file that claims to be of a format but does not hold together; what() says
// what is wrong, in a few words for the user.
class FormatError : public std::runtime_error
{
public:
    explicit FormatError(const QString &why);
    QString why() const;
};

// A whole state of a game whose cartridge has no work RAM: not a broken state, but
// another game's.
class WithoutWorkRam : public FormatError
{
public:
    WithoutWorkRam();
};

class SaveFormat
{
public:
    virtual ~SaveFormat() = default;

    // As the user knows it: "FCEUX".
    virtual QString name() const = 0;

    // The names its emulator gives these files, as globs: "*.fc[0-9]". A bracket
    // holds characters or a range of them. They only help the user find the files: the
    // content, never the name, tells the format.
    virtual QStringList patterns() const = 0;
    // What the Load dialog's entry for the format lists: by default patterns().
    virtual QStringList dialogPatterns() const { return patterns(); }

    // What a file of this format, and of no other, starts with. NESten's states
    // have nothing of the kind. Made once: recognition reads them at every pass.
    virtual const std::vector<QByteArray> &signatures() const;

    // Every start of a file this format claims: by default its signatures. A
    // format whose emulator also reads a container that is no one format's (gzip)
    // adds that container's. NESten's, which claims what no other format does, has none.
    virtual const std::vector<QByteArray> &starts() const { return signatures(); }

    // Whether a file that starts with head is this format's: whether it begins
    // with one of starts(). head holds the first HeadSize bytes, or the whole of
    // a shorter file.
    static constexpr int HeadSize = 16;
    bool claims(const QByteArray &head) const { return StartsWithOne(head, starts()); }
    static bool StartsWithOne(const QByteArray &head, const std::vector<QByteArray> &starts);

    // The RetroArch core whose data, inside RetroArch's states, is a state of this
    // format ("FCEUmm" for FCE Ultra's chunks, which FCEUX reads); none for most.
    virtual QString retroArchCore() const { return QString(); }

    // A format whose layout is the same in every file gives it here; the pass then
    // moves single bytes and never reads the whole file.
    virtual std::optional<Layout> fixedLayout() const { return std::nullopt; }

    // Why a file this format claims is none that the program may edit, as "it is
    // a zip archive, not ..."; empty when it may be. size is the file's length;
    // nearly, the format that would claim head were one bit of it flipped, or none
    // (Recognise() found both in one look). decode() and encode() are never called
    // for a file refused here.
    virtual QString refusalOf(const QByteArray &head, qint64 size, const SaveFormat *nearly) const
    {
        Q_UNUSED(head)
        Q_UNUSED(size)
        Q_UNUSED(nearly)
        return QString();
    }

    // The state in file, which is the whole file and at most MaxFileSize long.
    // Throws FormatError.
    virtual Decoded decode(const QByteArray &file) const = 0;

    // The file again, in its emulator's form, with decoded in place of the state
    // that decode() took from file. Throws FormatError.
    virtual QByteArray encode(const QByteArray &file, const QByteArray &decoded) const = 0;
};

// No format lets a file or the state decoded from it grow past this, whatever its
// size fields say: real states of the game are far smaller.
inline constexpr qint64 MaxStateSize = 8 * 1024 * 1024;
