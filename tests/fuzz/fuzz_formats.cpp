// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes at all, as a file: the format that claims them must decode them or
// refuse them with a FormatError, never crash, read out of bounds or grow past the
// size limit; and what it decodes must come back the same through encode().
#include "formats/SaveFormats.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkLayout(const Decoded &state)
{
    const qint64 size = state.bytes.size();
    check(size <= MaxStateSize);
    check(state.layout.consoleRam >= 0 && state.layout.consoleRam + Status::ConsoleRamSize <= size);
    check(state.layout.workRam >= 0 && state.layout.workRam + Status::WorkRamSize <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SaveFormat &format = FormatOf(file.left(SaveFormat::HeadSize));
    if (format.fixedLayout())
        return 0;
    try {
        const Decoded state = format.decode(file);
        checkLayout(state);
        if (state.inPlaceAt)
            check(file.mid(*state.inPlaceAt, state.bytes.size()) == state.bytes);
        // A field patched and encoded again reads back as patched, and nothing else moved.
        QByteArray patched = state.bytes;
        const qint64 lives = state.layout.consoleRam + 0x736;
        patched[lives] = static_cast<char>(~patched[lives]);
        const Decoded again = format.decode(format.encode(file, patched));
        checkLayout(again);
        check(again.bytes == patched);
        check(again.layout.consoleRam == state.layout.consoleRam && again.layout.workRam == state.layout.workRam);
    } catch (const FormatError &) {
    }
    return 0;
}
