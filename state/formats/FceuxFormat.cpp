// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "ByteReader.h"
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

// Walks payload from end to end; every section and chunk must lie inside its
// parent, and the last must end where the payload does.
Layout walk(const QByteArray &payload)
{
    OneMemory ram(QStringLiteral("chunk"), QStringLiteral("RAM"), Status::ConsoleRamSize);
    OneMemory wram(QStringLiteral("chunk"), QStringLiteral("WRAM"), Status::WorkRamSize);
    ByteReader state(payload);
    while (!state.atEnd()) {
        state.need(5, QStringLiteral("a section header"));
        const int type = state.u8();
        ByteReader section = state.child(state.u32(), QStringLiteral("section %1").arg(type));
        if (type == MovieSection || type == ScreenSection)
            continue;
        while (!section.atEnd()) {
            section.need(8, QStringLiteral("a chunk header"));
            const QByteArrayView name = section.bytes(4);
            const ByteReader chunk = section.child(section.u32(), QStringLiteral("chunk"), name);
            if (type == CpuSection && name == QByteArrayView("RAM\0", 4))
                ram.found(chunk.pos(), chunk.left());
            if (type == MapperSection && name == "WRAM")
                wram.found(chunk.pos(), chunk.left());
        }
    }
    return layoutOf(ram, wram);
}

class FceuxFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("FCEUX"); }
    // FCE Ultra's chunks, as in FCEUX's older states.
    QString retroArchCore() const override { return QStringLiteral("FCEUmm"); }
    // The numbered slots, and the names of "Save State As" (FCEUX 2.6's own
    // "-resume.fcs" among them).
    QStringList patterns() const override { return {QStringLiteral("*.fc[0-9]"), QStringLiteral("*.fcs")}; }
    // "FCSX", and the older "FCS" with its version byte.
    const std::vector<QByteArray> &signatures() const override
    {
        static const std::vector<QByteArray> signatures = {QByteArrayLiteral("FCS")};
        return signatures;
    }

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
        } else {
            if (compressed != stored) {
                const QString why = QStringLiteral("the header gives %1 compressed bytes, the file holds %2")
                                        .arg(compressed)
                                        .arg(stored);
                throw FormatError(stored < compressed ? Zlib::endsEarly(why) : why);
            }
            state.bytes = Zlib::inflateExactly(QByteArrayView(file).sliced(HeaderSize), size);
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
