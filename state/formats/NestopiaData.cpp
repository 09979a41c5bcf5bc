// SPDX-License-Identifier: GPL-3.0-or-later
#include "NestopiaData.h"

#include "LittleEndian.h"
#include "Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace Nestopia {

namespace {

constexpr qint64 ChunkHeader = 8;
constexpr char Plain = 0;
constexpr char Compressed = 1;

const QByteArray Cpu("CPU\0", 4);
const QByteArray Ram("RAM\0", 4);
const QByteArray Image("IMG\0", 4);
const QByteArray Mapper("MPR\0", 4);
const QByteArray WorkRam("WRM\0", 4);

// An id as the user can read it: "CPU" for CPU\0.
QString label(QByteArrayView id)
{
    QString shown;
    for (const char c : id) {
        if (c == '\0' || (c == '\x1a' && !shown.isEmpty()))
            break;
        if (c < 0x20 || c > 0x7e)
            return QStringLiteral("0x%1").arg(qFromLittleEndian<quint32>(id.data()), 8, 16, QLatin1Char('0'));
        shown += QLatin1Char(c);
    }
    return shown;
}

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
        : m_data(data)
        , m_decoded(decoded)
    {
        if (data.size() < ChunkHeader)
            throw FormatError(QStringLiteral("the NST chunk's header is cut short"));
        if (!isData(data))
            throw FormatError(QStringLiteral("the data does not start with an NST chunk"));
        const qint64 length = u32At(data, 4);
        if (length > data.size() - ChunkHeader)
            throw FormatError(QStringLiteral("chunk NST runs past the end of the data"));
        if (length < data.size() - ChunkHeader)
            throw FormatError(QStringLiteral("%1 bytes follow chunk NST").arg(data.size() - ChunkHeader - length));
        m_headers.push_back(0);
        run(ChunkHeader, ChunkHeader + length, QStringLiteral("NST"), Level::Top);
        if (!ram)
            throw FormatError(QStringLiteral("no CPU/RAM chunk"));
        if (!workRam)
            throw WithoutWorkRam();
    }

    std::optional<Memory> ram;
    std::optional<Memory> workRam;

private:
    void run(qint64 begin, qint64 end, const QString &parent, Level level)
    {
        for (qint64 at = begin; at < end;) {
            if (end - at < ChunkHeader)
                throw FormatError(QStringLiteral("a chunk header is cut short in chunk %1").arg(parent));
            const QByteArrayView id = QByteArrayView(m_data).sliced(at, 4);
            // Nestopia stops reading a chunk's children at an id of 0.
            if (qFromLittleEndian<quint32>(id.data()) == 0)
                throw FormatError(QStringLiteral("a chunk without an id in chunk %1").arg(parent));
            const qint64 length = u32At(m_data, at + 4);
            const qint64 payload = at + ChunkHeader;
            if (length > end - payload)
                throw FormatError(QStringLiteral("chunk %1 runs past the end of chunk %2").arg(label(id), parent));
            m_headers.push_back(at);
            const qint64 payloadEnd = payload + length;
            if (level == Level::Top && id == Cpu)
                run(payload, payloadEnd, QStringLiteral("CPU"), Level::InCpu);
            else if (level == Level::Top && id == Image)
                run(payload, payloadEnd, QStringLiteral("IMG"), Level::InImage);
            else if (level == Level::InImage && id == Mapper)
                run(payload, payloadEnd, QStringLiteral("MPR"), Level::InMapper);
            else if (level == Level::InCpu && id == Ram)
                memory(ram, QStringLiteral("RAM"), Status::ConsoleRamSize, payload, length);
            else if (level == Level::InMapper && id == WorkRam)
                memory(workRam, QStringLiteral("WRM"), Status::WorkRamSize, payload, length);
            m_headers.pop_back();
            at = payloadEnd;
        }
    }

    void memory(std::optional<Memory> &found, const QString &name, qint64 size, qint64 payload, qint64 length)
    {
        if (found)
            throw FormatError(QStringLiteral("two %1 chunks").arg(name));
        if (length == 0)
            throw FormatError(QStringLiteral("chunk %1 is empty").arg(name));
        Memory memory;
        memory.headers = m_headers;
        memory.payload = payload;
        memory.length = length;
        const char flag = m_data[payload];
        if (flag != Plain && flag != Compressed)
            throw FormatError(QStringLiteral("chunk %1 has an unknown compression flag %2")
                                  .arg(name).arg(static_cast<unsigned char>(flag)));
        memory.compressed = flag == Compressed;
        if (memory.compressed && !m_decoded) {
            try {
                memory.inflated = Zlib::inflateExactly(QByteArrayView(m_data).sliced(payload + 1, length - 1), size);
            } catch (const FormatError &error) {
                throw FormatError(QStringLiteral("chunk %1: %2").arg(name, error.why()));
            }
        } else if (length - 1 != size) {
            throw FormatError(QStringLiteral("chunk %1 holds %2 bytes, not %3").arg(name).arg(length - 1).arg(size));
        }
        found = std::move(memory);
    }

    const QByteArray &m_data;
    const bool m_decoded;
    std::vector<qint64> m_headers;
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
    for (const Memory *memory : {&*walk.ram, &*walk.workRam}) {
        if (memory->compressed)
            splices.push_back({memory, memory->inflated});
    }
    Data decoded;
    decoded.compressed = !splices.empty();
    decoded.layout = {movedStart(*walk.ram, splices), movedStart(*walk.workRam, splices)};
    decoded.bytes = decoded.compressed ? splice(data, splices) : data;
    if (decoded.bytes.size() > MaxStateSize)
        throw FormatError(QStringLiteral("the state decodes to more than %1 bytes").arg(MaxStateSize));
    return decoded;
}

QByteArray encode(const QByteArray &decoded)
{
    const Walk walk(decoded, true);
    std::vector<Splice> splices;
    for (const Memory *memory : {&*walk.ram, &*walk.workRam}) {
        // As Nestopia compresses them.
        if (memory->compressed)
            splices.push_back(
                {memory, Zlib::compress(QByteArrayView(decoded).sliced(memory->payload + 1, memory->length - 1),
                                        Z_BEST_COMPRESSION)});
    }
    return splices.empty() ? decoded : splice(decoded, splices);
}

} // namespace Nestopia
