// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveReply.h"

namespace LiveReply {

namespace {

// The request builders and afterEcho() share these verbs, so a request and the echo demanded of
// its reply cannot drift apart.
const QByteArray statusVerb = QByteArrayLiteral("GET_STATUS");
const QByteArray readVerb = QByteArrayLiteral("READ_CORE_MEMORY");
const QByteArray writeVerb = QByteArrayLiteral("WRITE_CORE_MEMORY");

// The address as RetroArch echoes it: printf's %x.
QByteArray hex(int address)
{
    // Lowercase and without padding, so 0x736 gives "736". The echo is compared byte for byte, so
    // capitals or leading zeros would make good replies fail.
    return QByteArray::number(address, 16);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked c with isHexDigit(): any other character falls through to the last
// line and gives a meaningless number.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isPrintableAscii(const QByteArray &text)
{
    // Bytes from 0x80 up fail on either kind of char: as negative values below 0x20 where it is
    // signed, above 0x7e where it is not.
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// The reply without the one line end RetroArch puts after most replies.
QByteArray line(const QByteArray &reply)
{
    // A second line end stays in the text, where the parsers' shape checks turn it down.
    return reply.endsWith('\n') ? reply.left(reply.size() - 1) : reply;
}

[[noreturn]] void malformed(const QString &what, const QByteArray &reply)
{
    // Both texts go into one arg() call, which fills the places in a single pass, so a "%1" inside
    // the quoted reply stays as it is.
    throw Error(Error::Kind::Malformed,
                QStringLiteral("The emulator's answer to %1 is malformed: \"%2\".").arg(what, quoted(reply)));
}

void checkLength(const QString &what, const QByteArray &reply)
{
    if (reply.size() > MaxReply)
        throw Error(Error::Kind::TooLong,
                    QStringLiteral("The emulator's answer to %1 is too long: %2 bytes").arg(what).arg(reply.size()));
}

// After the echo of a memory command: " -1 <reason>", which RetroArch answers for
// a core without a memory map or an address no region holds.
void checkRefusal(const QString &what, int address, const QByteArray &rest, const QByteArray &reply)
{
    // This cannot be mistaken for data, since '-' is no hex digit.
    if (!rest.startsWith(" -1"))
        return;
    // The four characters " -1 " must be followed by a reason, so " -1" alone and " -1x" are
    // malformed rather than refusals.
    if (!rest.startsWith(" -1 ") || rest.size() == 4 || !isPrintableAscii(rest))
        malformed(what, reply);
    const QByteArray reason = rest.mid(4);
    if (reason == "no memory map defined")
        throw Error(Error::Kind::NoMemoryMap,
                    QStringLiteral("The emulator's core has no memory map defined, so the game's memory cannot be "
                                   "reached. In RetroArch switch the NES core to FCEUmm or Mesen"));
    throw Error(Error::Kind::Refused, QStringLiteral("The emulator does not serve the address %1: \"%2\".")
                                          .arg(shownAddress(address), quoted(reason)));
}

// What follows the echo of a memory command at address, without its line end;
// throws for a reply of another shape, or a refusal.
QByteArray afterEcho(const QByteArray &verb, const QString &what, int address, const QByteArray &reply)
{
    checkLength(what, reply);
    // The prefix alone would let 7d8 match a reply for 7d80. The "0" left over then fails the
    // callers, which need a space at the start of what follows.
    const QByteArray echo = verb + ' ' + hex(address);
    if (!reply.startsWith(echo))
        malformed(what, reply);
    const QByteArray rest = line(reply.mid(echo.size()));
    checkRefusal(what, address, rest, reply);
    return rest;
}

} // namespace

Error::Error(Kind kind, const QString &why)
    : std::runtime_error(why.toStdString())
    , m_kind(kind)
    , m_why(why)
{
}

QByteArray statusRequest()
{
    return statusVerb;
}

QByteArray readRequest(int address, int count)
{
    // The address goes out in hex but the count in decimal. Nothing here holds count to MaxRead;
    // that is up to the caller.
    return readVerb + ' ' + hex(address) + ' ' + QByteArray::number(count);
}

QByteArray writeRequest(int address, const QByteArray &bytes)
{
    QByteArray request = writeVerb + ' ' + hex(address);
    // Without the cast a byte such as 0xFF could count as a negative number. The padding turns 9
    // into "09", and the capitals apply to the data, not to the address.
    for (const char byte : bytes)
        request += ' ' + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0').toUpper();
    return request;
}

QString shownAddress(int address)
{
    return QStringLiteral("$%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

bool answers(const QByteArray &reply, const QByteArray &request)
{
    // The command and, for memory, its address: the request's first two words
    // (GET_STATUS has one).
    qsizetype end = request.indexOf(' ');
    // The second space ends the echoed part: "READ_CORE_MEMORY 7d80 31" is cut to
    // "READ_CORE_MEMORY 7d80". Without one, the whole request is compared.
    if (end >= 0)
        end = request.indexOf(' ', end + 1);
    const QByteArray echo = end < 0 ? request : request.left(end);
    // The echo must end at a word's end, so a request for 7d8 does not take the reply for 7d80.
    // The size is tested first to keep the index in range.
    return reply.startsWith(echo)
        && (reply.size() == echo.size() || reply[echo.size()] == ' ' || reply[echo.size()] == '\n');
}

Status parseStatus(const QByteArray &reply)
{
    const QString what = QStringLiteral("GET_STATUS");
    checkLength(what, reply);
    const QByteArray text = line(reply);
    Status status;
    // No game loaded is a valid answer, not an error: the state stays Contentless and the texts
    // stay empty.
    if (text == "GET_STATUS CONTENTLESS")
        return status;
    QByteArray body;
    if (text.startsWith("GET_STATUS PLAYING ")) {
        status.state = Status::State::Playing;
        body = text.mid(19);
    } else if (text.startsWith("GET_STATUS PAUSED ")) {
        status.state = Status::State::Paused;
        body = text.mid(18);
    } else {
        malformed(what, reply);
    }
    // "<system>,<content name>,crc32=<hex>" from RetroArch. The bridge script
    // (quillborne-live.lua) for FCEUX and Mesen 2 answers alike but names itself
    // in place of the checksum: "nes,<rom name>,emulator=FCEUX" or
    // "emulator=Mesen 2". The content name may hold commas; the system may not.
    const qsizetype comma = body.indexOf(',');
    // Without a comma left(-1) takes the whole body, which does no harm because the next test
    // refuses it, as it does an empty system.
    const QByteArray system = body.left(comma);
    if (comma <= 0 || system.size() > 32 || !isPrintableAscii(system))
        malformed(what, reply);
    const QByteArray rest = body.mid(comma + 1);
    // Searched from the end, because the content name may itself hold such text.
    const qsizetype crc = rest.lastIndexOf(",crc32=");
    const qsizetype named = rest.lastIndexOf(",emulator=");
    qsizetype nameEnd = -1;
    // The marker further back decides: a name holding ",crc32=" before a final ",emulator=FCEUX"
    // is still read as the bridge's answer. The checksum is checked for its shape but not kept.
    if (crc >= 0 && crc > named) {
        const QByteArray digits = rest.mid(crc + 7);
        if (digits.isEmpty() || digits.size() > 8)
            malformed(what, reply);
        for (const char c : digits) {
            if (!isHexDigit(c))
                malformed(what, reply);
        }
        status.emulator = QStringLiteral("RetroArch");
        nameEnd = crc;
    } else if (named >= 0) {
        const QByteArray emulator = rest.mid(named + 10);
        if (emulator.isEmpty() || emulator.size() > 32 || !isPrintableAscii(emulator))
            malformed(what, reply);
        status.emulator = QString::fromLatin1(emulator);
        nameEnd = named;
    } else {
        malformed(what, reply);
    }
    status.system = QString::fromLatin1(system);
    // A file's name, in UTF-8: anything that would not show as text is replaced.
    QString game = QString::fromUtf8(rest.left(nameEnd));
    // Surrogates pass because a character beyond the 16-bit range is two QChars, neither printable
    // by itself.
    for (QChar &c : game) {
        if (!c.isPrint() && !c.isSurrogate())
            c = QChar::ReplacementCharacter;
    }
    status.game = game;
    return status;
}

QByteArray parseRead(const QByteArray &reply, int address, int count)
{
    const QString what = QStringLiteral("a read at %1").arg(shownAddress(address));
    const QByteArray rest = afterEcho(readVerb, what, address, reply);
    // Each byte takes three characters, a space and two digits, so this test also keeps rest[i +
    // 2] in range below.
    if (rest.size() % 3 != 0)
        malformed(what, reply);
    QByteArray bytes;
    for (qsizetype i = 0; i < rest.size(); i += 3) {
        if (rest[i] != ' ' || !isHexDigit(rest[i + 1]) || !isHexDigit(rest[i + 2]))
            malformed(what, reply);
        bytes += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
    }
    if (bytes.size() > count)
        throw Error(Error::Kind::TooLong, QStringLiteral("The emulator's answer to %1 is too long: %2 bytes for %3")
                                              .arg(what).arg(bytes.size()).arg(count));
    // A bare echo with no data ends up here too, as 0 bytes.
    if (bytes.size() < count)
        throw Error(Error::Kind::CutShort, QStringLiteral("The emulator's answer to %1 is cut short: %2 of %3 bytes")
                                               .arg(what).arg(bytes.size()).arg(count));
    return bytes;
}

int parseWrite(const QByteArray &reply, int address)
{
    const QString what = QStringLiteral("a write at %1").arg(shownAddress(address));
    const QByteArray rest = afterEcho(writeVerb, what, address, reply);
    // A space and one to three digits, so the count stays at 999 or less and cannot overflow.
    if (rest.size() < 2 || rest.size() > 4 || rest[0] != ' ')
        malformed(what, reply);
    int count = 0;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            malformed(what, reply);
        count = count * 10 + (rest[i] - '0');
    }
    // The count is not compared with the number of bytes sent; the caller has to do that.
    return count;
}

QString quoted(const QByteArray &text, qsizetype limit)
{
    // A UTF-8 character takes at most four bytes, so this bounds the decoding of a long reply and
    // still leaves enough to fill limit.
    QString shown = QString::fromUtf8(text.left(limit * 4));
    for (QChar &c : shown) {
        if (!c.isPrint() && !c.isSurrogate())
            c = QLatin1Char(' ');
    }
    // Trimmed after the replacement, so that line ends turned into spaces at either end disappear
    // as well.
    shown = shown.trimmed();
    if (shown.size() > limit)
        shown = shown.left(limit) + QStringLiteral("…");
    return shown;
}

} // namespace LiveReply
