// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "LittleEndian.h"
#include "NestopiaData.h"
#include "Zlib.h"

// RetroArch (.state, .state1 …, .state.auto), with the Nestopia core.
//
// RZIP, when RetroArch compresses its states: "#RZIPv\x01#", u32 chunk size, u64
// total size, then chunks of u32 compressed size and one zlib stream each, every
// one inflating to the chunk size but the last, which holds the rest.
//
// Inside, "RASTATE\x01" and blocks: 4-byte tag, u32 size, data padded to a multiple
// of 8. "MEM " holds the core's data, "END " ends the state; other blocks are kept
// as they are. Without "RASTATE" the whole buffer is the core's data.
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

quint64 u64At(const QByteArray &bytes, qint64 offset)
{
    return littleEndianAt<quint64>(bytes, offset);
}

qint64 padded(qint64 size)
{
    return (size + 7) & ~qint64(7);
}

QString tagOf(QByteArrayView tag)
{
    QString shown;
    for (const char c : tag)
        shown += (c >= 0x20 && c <= 0x7e) ? QLatin1Char(c) : QLatin1Char('?');
    return shown.trimmed();
}

QByteArray unrzip(const QByteArray &file)
{
    if (file.size() < RzipHeader)
        throw FormatError(QStringLiteral("the RZIP header is cut short"));
    if (!file.startsWith(RzipMagic))
        throw FormatError(QStringLiteral("an unknown RZIP version %1").arg(static_cast<unsigned char>(file[6])));
    const qint64 chunkSize = u32At(file, 8);
    const quint64 total = u64At(file, 12);
    if (chunkSize == 0)
        throw FormatError(QStringLiteral("an RZIP chunk size of 0"));
    if (total == 0 || total > quint64(MaxStateSize))
        throw FormatError(QStringLiteral("a stated size of %1 bytes").arg(total));
    QByteArray out;
    out.reserve(static_cast<qsizetype>(total));
    qint64 at = RzipHeader;
    for (int chunk = 1; quint64(out.size()) < total; ++chunk) {
        if (file.size() - at < 4)
            throw FormatError(QStringLiteral("the RZIP data ends before chunk %1").arg(chunk));
        const qint64 stored = u32At(file, at);
        if (stored == 0)
            throw FormatError(QStringLiteral("RZIP chunk %1 is empty").arg(chunk));
        if (stored > file.size() - at - 4)
            throw FormatError(QStringLiteral("RZIP chunk %1 runs past the end of the file").arg(chunk));
        const qint64 expected = std::min<qint64>(chunkSize, static_cast<qint64>(total) - out.size());
        try {
            out += Zlib::inflateExactly(QByteArrayView(file).sliced(at + 4, stored), expected);
        } catch (const FormatError &error) {
            throw FormatError(QStringLiteral("RZIP chunk %1: %2").arg(chunk).arg(error.why()));
        }
        at += 4 + stored;
    }
    if (at != file.size())
        throw FormatError(QStringLiteral("%1 bytes follow the last RZIP chunk").arg(file.size() - at));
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

Core walkBlocks(const QByteArray &state)
{
    if (state.size() < 8)
        throw FormatError(QStringLiteral("the RASTATE header is cut short"));
    if (state[7] != 1)
        throw FormatError(QStringLiteral("an unknown RASTATE version %1").arg(static_cast<unsigned char>(state[7])));
    std::optional<Core> core;
    bool ended = false;
    qint64 at = 8;
    while (at < state.size() && !ended) {
        if (state.size() - at < BlockHeader)
            throw FormatError(QStringLiteral("a block header is cut short at byte %1").arg(at));
        const QByteArrayView tag = QByteArrayView(state).sliced(at, 4);
        const qint64 size = u32At(state, at + 4);
        const qint64 data = at + BlockHeader;
        if (padded(size) > state.size() - data)
            throw FormatError(QStringLiteral("block %1 runs past the end of the state").arg(tagOf(tag)));
        if (tag == "MEM ") {
            if (core)
                throw FormatError(QStringLiteral("two MEM blocks"));
            core = Core{at, data, size};
        }
        ended = tag == "END ";
        at = data + padded(size);
    }
    if (!ended)
        throw FormatError(QStringLiteral("no END block"));
    if (at != state.size())
        throw FormatError(QStringLiteral("%1 bytes follow the END block").arg(state.size() - at));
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

Nestopia::Data coreData(const QByteArray &data)
{
    if (!Nestopia::isData(data))
        throw FormatError(QStringLiteral("the core's data is not Nestopia's, the one core Quillborne knows"));
    return Nestopia::decode(data);
}

class RetroArchFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("RetroArch"); }
    // Slot 0, the numbered slots and the state it saves when a game ends.
    QStringList patterns() const override
    {
        return {QStringLiteral("*.state"), QStringLiteral("*.state[1-9]"), QStringLiteral("*.state.auto")};
    }
    std::vector<QByteArray> signatures() const override { return {RastateMagic, RzipSignature}; }

    Decoded decode(const QByteArray &file) const override
    {
        const bool compressed = isRzip(file);
        QByteArray state = compressed ? unrzip(file) : file;
        Decoded decoded;
        Nestopia::Data core;
        if (state.startsWith(RastateMagic)) {
            const Core block = walkBlocks(state);
            core = coreData(state.mid(block.data, block.size));
            if (core.compressed)
                state = withCore(state, block, core.bytes);
            decoded.layout = {block.data + core.layout.consoleRam, block.data + core.layout.workRam};
        } else {
            core = coreData(state);
            state = core.bytes;
            decoded.layout = core.layout;
        }
        if (state.size() > MaxStateSize)
            throw FormatError(QStringLiteral("the state decodes to more than %1 bytes").arg(MaxStateSize));
        if (!compressed && !core.compressed)
            decoded.inPlaceAt = 0;
        decoded.form = compressed || core.compressed ? QStringLiteral("compressed") : QStringLiteral("uncompressed");
        decoded.bytes = std::move(state);
        return decoded;
    }

    QByteArray encode(const QByteArray &file, const QByteArray &decoded) const override
    {
        QByteArray state;
        if (decoded.startsWith(RastateMagic)) {
            const Core block = walkBlocks(decoded);
            const QByteArray core = decoded.mid(block.data, block.size);
            const QByteArray encoded = Nestopia::encode(core);
            state = encoded.size() == core.size() && encoded == core ? decoded : withCore(decoded, block, encoded);
        } else {
            state = Nestopia::encode(decoded);
        }
        return isRzip(file) ? rzip(state, file) : state;
    }
};

} // namespace

const SaveFormat &RetroArchStates()
{
    static const RetroArchFormat format;
    return format;
}
