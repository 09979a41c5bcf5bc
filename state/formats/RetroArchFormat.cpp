// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "ByteReader.h"
#include "LittleEndian.h"
#include "Zlib.h"

// RetroArch (.state, .state1 …, .state.auto), with the Nestopia, FCEUmm or Mesen core.
//
// RZIP, when RetroArch compresses its states: "#RZIPv\x01#", u32 chunk size, u64
// total size, then chunks of u32 compressed size and one zlib stream each, every
// one inflating to the chunk size but the last, which holds the rest.
//
// Inside, "RASTATE\x01" and blocks: 4-byte tag, u32 size, data padded to a multiple
// of 8. "MEM " holds the core's data, "END " ends the state; other blocks are kept
// as they are. Without "RASTATE" the whole buffer is the core's data.
//
// Both are containers: taken off, they leave the core's data, which is recognised
// by its content and read by its own format; writing encodes that data again and
// puts the same containers back around it.
namespace {

const QByteArray RzipMagic("#RZIPv\x01#");
constexpr qint64 RzipHeader = 20;
constexpr int RzipLevel = 6; // RetroArch's own
const QByteArray RastateMagic("RASTATE");
constexpr qint64 BlockHeader = 8;

// Its version follows; one this program does not know is refused by name.
const QByteArray RzipSignature("#RZIPv");

bool isRzip(const QByteArray &head)
{
    return head.startsWith(RzipSignature);
}

qint64 padded(qint64 size)
{
    return (size + 7) & ~qint64(7);
}

QByteArray unrzip(const QByteArray &file)
{
    ByteReader rzip(file, QStringLiteral("the file"));
    rzip.need(RzipHeader, QStringLiteral("the RZIP header"));
    if (!file.startsWith(RzipMagic))
        throw FormatError(QStringLiteral("an unknown RZIP version %1").arg(static_cast<unsigned char>(file[6])));
    rzip.skip(RzipMagic.size());
    const qint64 chunkSize = rzip.u32();
    const quint64 total = rzip.u64();
    if (chunkSize == 0)
        throw FormatError(QStringLiteral("an RZIP chunk size of 0"));
    if (total == 0 || total > quint64(MaxStateSize))
        throw FormatError(QStringLiteral("a stated size of %1 bytes").arg(total));
    QByteArray out;
    // One chunk's inflated data is taken as it is (+= onto a null array shares it).
    if (quint64(chunkSize) < total)
        out.reserve(static_cast<qsizetype>(total));
    for (int number = 1; quint64(out.size()) < total; ++number) {
        const QString name = QStringLiteral("RZIP chunk %1").arg(number);
        // The file ends in a chunk's header or its data, as it does while
        // RetroArch is still writing it.
        const auto cutShort = [](const FormatError &error) { return FormatError(Zlib::endsEarly(error.why())); };
        try {
            rzip.need(4, QStringLiteral("the header of %1").arg(name));
        } catch (const FormatError &error) {
            throw cutShort(error);
        }
        const qint64 stored = rzip.u32();
        if (stored == 0)
            throw FormatError(QStringLiteral("%1 is empty").arg(name));
        ByteReader chunk = [&] {
            try {
                return rzip.child(stored, name);
            } catch (const FormatError &error) {
                throw cutShort(error);
            }
        }();
        const qint64 expected = std::min<qint64>(chunkSize, static_cast<qint64>(total) - out.size());
        try {
            out += Zlib::inflateExactly(chunk.bytes(stored), expected);
        } catch (const FormatError &error) {
            throw FormatError(QStringLiteral("%1: %2").arg(name, error.why()));
        }
    }
    rzip.expectEnd(QStringLiteral("the last RZIP chunk"));
    return out;
}

QByteArray rzip(const QByteArray &data, const QByteArray &like)
{
    if (like.size() < RzipHeader || u32At(like, 8) == 0)
        throw FormatError(QStringLiteral("the RZIP header is cut short"));
    const qint64 chunkSize = u32At(like, 8);
    QByteArray out = like.left(RzipHeader);
    qToLittleEndian<quint64>(static_cast<quint64>(data.size()), out.data() + 12);
    for (qint64 at = 0; at < data.size(); at += chunkSize) {
        const QByteArray stream =
            Zlib::compress(QByteArrayView(data).sliced(at, std::min(chunkSize, data.size() - at)), RzipLevel);
        QByteArray size(4, Qt::Uninitialized);
        setU32At(size, 0, static_cast<quint32>(stream.size()));
        out += size;
        out += stream;
    }
    return out;
}

struct Core
{
    qint64 header = 0; // of the MEM block
    qint64 data = 0;
    qint64 size = 0;
};

Core walkBlocks(const QByteArray &bytes)
{
    ByteReader state(bytes);
    state.need(8, QStringLiteral("the RASTATE header"));
    state.skip(7);
    const quint8 version = state.u8();
    if (version != 1)
        throw FormatError(QStringLiteral("an unknown RASTATE version %1").arg(version));
    std::optional<Core> core;
    bool ended = false;
    while (!state.atEnd() && !ended) {
        const qint64 header = state.pos();
        state.need(BlockHeader, QStringLiteral("a block header"));
        const QByteArrayView tag = state.bytes(4);
        const qint64 size = state.u32();
        // The padding is the block's: it must lie in the state too.
        const ByteReader block = state.child(padded(size), QStringLiteral("block"), tag);
        if (tag == "MEM ") {
            if (core)
                throw FormatError(QStringLiteral("two MEM blocks"));
            core = Core{header, block.pos(), size};
        }
        ended = tag == "END ";
    }
    if (!ended)
        throw FormatError(QStringLiteral("no END block"));
    state.expectEnd(QStringLiteral("the END block"));
    if (!core)
        throw FormatError(QStringLiteral("no MEM block"));
    return *core;
}

// state with the MEM block's data in place of what core found there.
QByteArray withCore(const QByteArray &state, const Core &core, const QByteArray &data)
{
    QByteArray size(4, Qt::Uninitialized);
    setU32At(size, 0, static_cast<quint32>(data.size()));
    return state.left(core.header + 4) + size + data + QByteArray(padded(data.size()) - data.size(), '\0')
        + state.mid(core.data + padded(core.size));
}

// The formats that read a core's data, as each says (SaveFormat::retroArchCore()).
const std::vector<const SaveFormat *> &coreFormats()
{
    static const std::vector<const SaveFormat *> cores = [] {
        std::vector<const SaveFormat *> found;
        for (const SaveFormat *format : SaveFormats()) {
            if (!format->retroArchCore().isEmpty())
                found.push_back(format);
        }
        return found;
    }();
    return cores;
}

// The core's data, recognised by its content and read by the format that reads it
// in a file of its own.
const SaveFormat &coreFormat(const QByteArray &data, const QString &container)
{
    for (const SaveFormat *format : coreFormats()) {
        if (format->claims(data.left(SaveFormat::HeadSize)))
            return *format;
    }
    QStringList cores;
    for (const SaveFormat *format : coreFormats())
        cores << format->retroArchCore();
    const QString last = cores.takeLast();
    const QString served = cores.isEmpty() ? last : cores.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    throw FormatError(QStringLiteral("%1 holds the data of a core that Quillborne does not serve; it serves %2")
                          .arg(container, served));
}

QString containerOf(const QByteArray &state)
{
    return state.startsWith(RastateMagic) ? QStringLiteral("RetroArch's MEM block")
                                          : QStringLiteral("the RZIP-compressed state");
}

class RetroArchFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("RetroArch"); }
    // Slot 0, the numbered slots (up to 99) and the state it saves when a game ends.
    QStringList patterns() const override
    {
        return {QStringLiteral("*.state"), QStringLiteral("*.state[1-9]"), QStringLiteral("*.state[1-9][0-9]"),
                QStringLiteral("*.state.auto")};
    }
    const std::vector<QByteArray> &signatures() const override
    {
        static const std::vector<QByteArray> signatures = {RastateMagic, RzipSignature};
        return signatures;
    }

    // RZIP and RASTATE's blocks taken off, the core's data is decoded by its own
    // format; the state is patched in place only where no layer is compressed.
    Decoded decode(const QByteArray &file) const override
    {
        const bool compressed = isRzip(file);
        QByteArray state = compressed ? unrzip(file) : file;
        const bool blocks = state.startsWith(RastateMagic);
        const std::optional<Core> block = blocks ? std::optional<Core>(walkBlocks(state)) : std::nullopt;
        const QByteArray data = block ? state.mid(block->data, block->size) : state;
        const Decoded core = coreFormat(data, containerOf(state)).decode(data);
        Decoded decoded;
        if (!block) {
            state = core.bytes;
            decoded.layout = core.layout;
        } else if (core.inPlaceAt) {
            // The core's data stays as it is, around the memories.
            const qint64 at = block->data + *core.inPlaceAt;
            decoded.layout = {at + core.layout.consoleRam, at + core.layout.workRam};
        } else {
            state = withCore(state, *block, core.bytes);
            decoded.layout = {block->data + core.layout.consoleRam, block->data + core.layout.workRam};
        }
        if (state.size() > MaxStateSize)
            throw FormatError(QStringLiteral("the state decodes to more than %1 bytes").arg(MaxStateSize));
        if (!compressed && core.inPlaceAt)
            decoded.inPlaceAt = block ? 0 : *core.inPlaceAt;
        decoded.bytes = std::move(state);
        return decoded;
    }

    QByteArray encode(const QByteArray &file, const QByteArray &decoded) const override
    {
        const bool compressed = isRzip(file);
        const QByteArray original = compressed ? unrzip(file) : file;
        QByteArray state;
        if (original.startsWith(RastateMagic)) {
            const Core was = walkBlocks(original);
            const QByteArray data = original.mid(was.data, was.size);
            const SaveFormat &format = coreFormat(data, containerOf(original));
            const Core now = walkBlocks(decoded);
            if (format.decode(data).inPlaceAt) {
                state = decoded;
            } else {
                const QByteArray core = decoded.mid(now.data, now.size);
                const QByteArray encoded = format.encode(data, core);
                state = encoded == core ? decoded : withCore(decoded, now, encoded);
            }
        } else {
            state = coreFormat(original, containerOf(original)).encode(original, decoded);
        }
        return compressed ? rzip(state, file) : state;
    }
};

} // namespace

const SaveFormat &RetroArchStates()
{
    static const RetroArchFormat format;
    return format;
}
