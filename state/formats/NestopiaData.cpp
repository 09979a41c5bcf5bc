// SPDX-License-Identifier: GPL-3.0-or-later
#include "NestopiaData.h"

#include "ByteReader.h"
#include "LittleEndian.h"
#include "Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace Nestopia {

namespace {

constexpr qint64 ChunkHeader = 8;
constexpr quint8 Plain = 0;
constexpr quint8 Compressed = 1;

const QByteArray Cpu("CPU\0", 4);
const QByteArray Ram("RAM\0", 4);
const QByteArray Image("IMG\0", 4);
const QByteArray Mapper("MPR\0", 4);
const QByteArray WorkRam("WRM\0", 4);

// A memory chunk: where its header and payload lie, and the headers of the chunks
// above it, whose lengths follow its own.
struct Memory
{
    std::vector<qint64> headers; // its own last
    qint64 payload = 0;
    qint64 length = 0;
    bool compressed = false;
    QByteArray inflated; // read from a file: the memory a compressed chunk holds
};

// Which chunks hold chunks on the way to the memories; every other chunk's payload
// is its owner's business and is kept as it is.
enum class Level { Top, InCpu, InImage, InMapper };

class Walk
{
public:
    Walk(const QByteArray &data, bool decoded)
        : m_decoded(decoded)
    {
        ByteReader top(data, QStringLiteral("the data"));
        top.need(ChunkHeader, QStringLiteral("the NST chunk's header"));
        if (!isData(data))
            throw FormatError(QStringLiteral("the data does not start with an NST chunk"));
        top.skip(4);
        ByteReader nst = top.child(top.u32(), QStringLiteral("chunk NST"));
        top.expectEnd(QStringLiteral("chunk NST"));
        m_headers.push_back(0);
        run(nst, Level::Top);
        // Both found exactly once, or the refusal of the first one missing.
        static_cast<void>(layoutOf(m_ramFound, m_workRamFound));
    }

    Memory ram;
    Memory workRam;

private:
    void run(ByteReader &parent, Level level)
    {
        while (!parent.atEnd()) {
            const qint64 header = parent.pos();
            parent.need(ChunkHeader, QStringLiteral("a chunk header"));
            const QByteArrayView id = parent.bytes(4);
            // Nestopia stops reading a chunk's children at an id of 0.
            if (id == QByteArrayView("\0\0\0\0", 4))
                throw FormatError(QStringLiteral("a chunk without an id in %1").arg(parent.region()));
            ByteReader chunk = parent.child(parent.u32(), QStringLiteral("chunk"), id);
            m_headers.push_back(header);
            if (level == Level::Top && id == Cpu)
                run(chunk, Level::InCpu);
            else if (level == Level::Top && id == Image)
                run(chunk, Level::InImage);
            else if (level == Level::InImage && id == Mapper)
                run(chunk, Level::InMapper);
            else if (level == Level::InCpu && id == Ram)
                memory(ram, m_ramFound, Status::ConsoleRamSize, chunk);
            else if (level == Level::InMapper && id == WorkRam)
                memory(workRam, m_workRamFound, Status::WorkRamSize, chunk);
            m_headers.pop_back();
        }
    }

    void memory(Memory &memory, OneMemory &found, qint64 size, ByteReader &chunk)
    {
        memory.headers = m_headers;
        memory.payload = chunk.pos();
        memory.length = chunk.left();
        // The chunk's name only for a refusal: it is made of its tags.
        if (chunk.atEnd())
            throw FormatError(QStringLiteral("%1 is empty").arg(chunk.region()));
        const quint8 flag = chunk.u8();
        memory.compressed = flag == Compressed;
        const bool inflate = memory.compressed && !m_decoded;
        // A compressed chunk's size is checked as it inflates.
        found.found(memory.payload + 1, inflate ? size : chunk.left());
        if (flag != Plain && flag != Compressed)
            throw FormatError(QStringLiteral("%1 has an unknown compression flag %2").arg(chunk.region()).arg(flag));
        if (inflate) {
            try {
                memory.inflated = Zlib::inflateExactly(chunk.bytes(chunk.left()), size);
            } catch (const FormatError &error) {
                throw FormatError(QStringLiteral("%1: %2").arg(chunk.region(), error.why()));
            }
        }
    }

    const bool m_decoded;
    std::vector<qint64> m_headers;
    OneMemory m_ramFound{QStringLiteral("chunk"), QStringLiteral("CPU/RAM"), Status::ConsoleRamSize};
    OneMemory m_workRamFound{QStringLiteral("chunk"), QStringLiteral("IMG/MPR/WRM"), Status::WorkRamSize};
};

struct Splice
{
    const Memory *memory;
    QByteArray with; // in place of the payload after the flag
};

// data with each memory's payload after the flag replaced, and the lengths of the
// memory's chunk and of every chunk above it changed to match. Headers lie before
// what they hold, so going from the end leaves every offset still to use as it was.
QByteArray splice(QByteArray data, std::vector<Splice> splices)
{
    std::sort(splices.begin(), splices.end(),
              [](const Splice &a, const Splice &b) { return a.memory->payload > b.memory->payload; });
    for (const Splice &s : splices) {
        const qint64 begin = s.memory->payload + 1;
        const qint64 old = s.memory->length - 1;
        data.replace(begin, old, s.with);
        const qint64 delta = s.with.size() - old;
        for (const qint64 header : s.memory->headers)
            setU32At(data, header + 4, static_cast<quint32>(u32At(data, header + 4) + delta));
    }
    return data;
}

// Where a memory's bytes lie once the splices before it have moved them.
qint64 movedStart(const Memory &memory, const std::vector<Splice> &splices)
{
    qint64 start = memory.payload + 1;
    for (const Splice &s : splices) {
        if (s.memory->payload < memory.payload)
            start += s.with.size() - (s.memory->length - 1);
    }
    return start;
}

} // namespace

Data decode(const QByteArray &data)
{
    const Walk walk(data, false);
    std::vector<Splice> splices;
    for (const Memory *memory : {&walk.ram, &walk.workRam}) {
        if (memory->compressed)
            splices.push_back({memory, memory->inflated});
    }
    Data decoded;
    decoded.compressed = !splices.empty();
    decoded.layout = {movedStart(walk.ram, splices), movedStart(walk.workRam, splices)};
    decoded.bytes = decoded.compressed ? splice(data, splices) : data;
    if (decoded.bytes.size() > MaxStateSize)
        throw FormatError(QStringLiteral("the state decodes to more than %1 bytes").arg(MaxStateSize));
    return decoded;
}

QByteArray encode(const QByteArray &decoded)
{
    const Walk walk(decoded, true);
    std::vector<Splice> splices;
    for (const Memory *memory : {&walk.ram, &walk.workRam}) {
        // As Nestopia compresses them.
        if (memory->compressed)
            splices.push_back(
                {memory, Zlib::compress(QByteArrayView(decoded).sliced(memory->payload + 1, memory->length - 1),
                                        Z_BEST_COMPRESSION)});
    }
    return splices.empty() ? decoded : splice(decoded, splices);
}

} // namespace Nestopia
