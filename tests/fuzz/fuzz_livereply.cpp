// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes at all as an emulator's reply: the reader must take them or refuse
// them with a LiveReply::Error, never crash or read out of bounds, and what it
// takes must be what was asked for. The first four bytes choose the command, the
// address and the count.
#include "LiveReply.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkShown(const QString &text)
{
    for (const QChar c : text)
        check(c.isPrint() || c.isSurrogate());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int verb = data[0] % 3;
    const int address = (data[1] << 8) | data[2];
    const int count = data[3] % (LiveReply::MaxRead + 1);
    const QByteArray reply(reinterpret_cast<const char *>(data + 4), static_cast<qsizetype>(size - 4));
    try {
        switch (verb) {
        case 0:
            check(LiveReply::parseRead(reply, address, count).size() == count);
            break;
        case 1: {
            const int written = LiveReply::parseWrite(reply, address);
            check(written >= 0 && written <= 999);
            break;
        }
        default: {
            const LiveReply::Status status = LiveReply::parseStatus(reply);
            checkShown(status.game);
            checkShown(status.emulator);
            check(reply.size() <= LiveReply::MaxReply);
            break;
        }
        }
        check(LiveReply::answers(reply, LiveReply::readRequest(address, count))
              || LiveReply::answers(reply, LiveReply::statusRequest())
              || LiveReply::answers(reply, LiveReply::writeRequest(address, QByteArray(1, '\0'))));
    } catch (const LiveReply::Error &error) {
        checkShown(error.why());
    }
    check(LiveReply::quoted(reply).size() <= LiveReply::MaxQuoted + 1);
    return 0;
}
