// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// RetroArch's network commands as text: the requests Quillborne sends and a
// strict reading of the replies, which come from outside and are trusted in
// nothing. Pure functions: no socket, so that the fuzz test reaches them.
namespace LiveReply {

// The most one read asks for: RetroArch stops a reply at 1,024 bytes, 256 with
// the Mesen core, and at the end of a memory region.
inline constexpr int MaxRead = 256;
// The longest datagram accepted: a read of MaxRead bytes with its echo, or a
// status line with a long content name.
inline constexpr qsizetype MaxReply = 64 + 3 * MaxRead;
// The longest reply text a message quotes.
inline constexpr qsizetype MaxQuoted = 60;

// A reply that is no answer to its request, the reason in the player's words.
class Error : public std::runtime_error
{
public:
    enum class Kind { Malformed, TooLong, CutShort, NoMemoryMap, Refused };
    Error(Kind kind, const QString &why);
    Kind kind() const { return m_kind; }
    QString why() const { return m_why; }

private:
    Kind m_kind;
    QString m_why;
};

QByteArray statusRequest();                          // "GET_STATUS"
QByteArray readRequest(int address, int count);      // "READ_CORE_MEMORY 7d80 31"
QByteArray writeRequest(int address, const QByteArray &bytes); // "WRITE_CORE_MEMORY 736 09"

// Whether reply is meant for request: its command echoed, and for the memory
// commands the address, as RetroArch writes it (lowercase hex). Replies carry no
// request number, so this is all that tells an answer from an older one.
bool answers(const QByteArray &reply, const QByteArray &request);

struct Status
{
    enum class State { Playing, Paused, Contentless };
    State state = State::Contentless;
    QString system;   // "nes"
    QString game;     // the content's name as the emulator has it, shown as plain text
    QString emulator; // "RetroArch", or what the bridge names
};

// "GET_STATUS PLAYING nes,Super Mario Bros. 3 (USA),crc32=1a2b3c4d", PAUSED, or
// "GET_STATUS CONTENTLESS". Throws Error.
Status parseStatus(const QByteArray &reply);
// "READ_CORE_MEMORY 7d80 00 01 ...": exactly count bytes read at address. Throws Error.
QByteArray parseRead(const QByteArray &reply, int address, int count);
// "WRITE_CORE_MEMORY 736 1": how many bytes were written at address. Throws Error.
int parseWrite(const QByteArray &reply, int address);

// Text from outside as a message may show it: printable characters only, cut at
// limit characters.
QString quoted(const QByteArray &text, qsizetype limit = MaxQuoted);

// An address as the messages show it: "$7DA2".
QString shownAddress(int address);

} // namespace LiveReply
