// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "LittleEndian.h"
#include "Zlib.h"

#include <zlib.h>

// FCEUX (.fc0-.fc9): a 16-byte header, then the payload, plain or as one zlib
// stream. The payload is a run of sections (u8 type, u32 size), most of them a run
// of chunks (4-byte name, u32 size, data). The console's RAM is chunk "RAM" of
// section 1, the mapper's work RAM chunk "WRAM" of section 16.
//
// Header "FCSX": u32 payload size, u32 emulator version, u32 compressed size, or
// 0xFFFFFFFF for a plain payload. The older "FCS" + version byte: u32 payload size,
// never compressed.
namespace {

constexpr qint64 HeaderSize = 16;
constexpr quint32 Plain = 0xFFFFFFFF;
// Raw bytes rather than chunks: the movie (7) and the screen (8).
constexpr int MovieSection = 7;
constexpr int ScreenSection = 8;
constexpr int CpuSection = 1;
constexpr int MapperSection = 16;

bool isCurrent(const QByteArray &head)
{
    return head.startsWith("FCSX");
}

struct Found
{
    std::optional<qint64> at;

    void note(qint64 offset, const char *name)
    {
        if (at)
            throw FormatError(QStringLiteral("two %1 chunks").arg(QLatin1String(name)));
        at = offset;
    }
};

// Walks payload from end to end; every section and chunk must lie inside its
// parent, and the last must end where the payload does.
Layout walk(const QByteArray &payload)
{
    Found ram;
    Found wram;
    bool otherWram = false; // of another size than this game's
    const qint64 end = payload.size();
    qint64 at = 0;
    while (at < end) {
        if (end - at < 5)
            throw FormatError(QStringLiteral("a section header is cut short at byte %1 of the state").arg(at));
        const int type = static_cast<unsigned char>(payload[at]);
        const qint64 size = u32At(payload, at + 1);
        const qint64 begin = at + 5;
        if (size > end - begin)
            throw FormatError(QStringLiteral("section %1 runs past the end of the state").arg(type));
        const qint64 sectionEnd = begin + size;
        if (type != MovieSection && type != ScreenSection) {
            for (qint64 chunk = begin; chunk < sectionEnd;) {
                if (sectionEnd - chunk < 8)
                    throw FormatError(QStringLiteral("a chunk header is cut short in section %1").arg(type));
                const QByteArray name = payload.mid(chunk, 4);
                const qint64 length = u32At(payload, chunk + 4);
                const qint64 data = chunk + 8;
                if (length > sectionEnd - data)
                    throw FormatError(QStringLiteral("a chunk runs past the end of section %1").arg(type));
                if (type == CpuSection && name == QByteArray("RAM\0", 4) && length == Status::ConsoleRamSize)
                    ram.note(data, "RAM");
                if (type == MapperSection && name == "WRAM") {
                    if (length == Status::WorkRamSize)
                        wram.note(data, "WRAM");
                    else
                        otherWram = true;
                }
                chunk = data + length;
            }
        }
        at = sectionEnd;
    }
    if (!ram.at)
        throw FormatError(QStringLiteral("no RAM chunk of %1 bytes").arg(Status::ConsoleRamSize));
    if (!wram.at && !otherWram)
        throw WithoutWorkRam();
    if (!wram.at)
        throw FormatError(QStringLiteral("no WRAM chunk of %1 bytes").arg(Status::WorkRamSize));
    return {*ram.at, *wram.at};
}

class FceuxFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("FCEUX"); }
    QStringList patterns() const override { return {QStringLiteral("*.fc[0-9]")}; }
    // "FCSX", and the older "FCS" with its version byte.
    std::vector<QByteArray> signatures() const override { return {QByteArrayLiteral("FCS")}; }

    Decoded decode(const QByteArray &file) const override
    {
        if (file.size() < HeaderSize)
            throw FormatError(QStringLiteral("the header is cut short"));
        const qint64 size = u32At(file, 4);
        const qint64 stored = file.size() - HeaderSize;
        const quint32 compressed = isCurrent(file) ? u32At(file, 12) : Plain;
        Decoded state;
        if (compressed == Plain) {
            if (size != stored)
                throw FormatError(QStringLiteral("the header gives %1 bytes of state, the file holds %2").arg(size).arg(stored));
            state.bytes = file.mid(HeaderSize);
            state.inPlaceAt = HeaderSize;
            state.form = QStringLiteral("uncompressed");
        } else {
            if (compressed != stored)
                throw FormatError(QStringLiteral("the header gives %1 compressed bytes, the file holds %2")
                                      .arg(compressed).arg(stored));
            state.bytes = Zlib::inflateExactly(QByteArrayView(file).sliced(HeaderSize), size);
            state.form = QStringLiteral("compressed");
        }
        state.layout = walk(state.bytes);
        return state;
    }

    QByteArray encode(const QByteArray &file, const QByteArray &decoded) const override
    {
        QByteArray header = file.left(HeaderSize);
        setU32At(header, 4, static_cast<quint32>(decoded.size()));
        if (!isCurrent(file) || u32At(file, 12) == Plain)
            return header + decoded;
        // As FCEUX compresses its own states.
        const QByteArray stream = Zlib::compress(decoded, Z_DEFAULT_COMPRESSION);
        setU32At(header, 12, static_cast<quint32>(stream.size()));
        return header + stream;
    }
};

} // namespace

const SaveFormat &FceuxStates()
{
    static const FceuxFormat format;
    return format;
}
