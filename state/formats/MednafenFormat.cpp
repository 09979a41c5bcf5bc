// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "LittleEndian.h"
#include "Zlib.h"

#include <set>

// Mednafen (.mc0-.mc9, the auto-save .mca): gzip-compressed, as Mednafen saves by
// default, or raw. A 32-byte header: "MDFNSVST", u64 time, u32 version, u32 total
// length of the state from the header on (bit 31 flags multi-byte variables stored
// big-endian), u32 preview width and height. Then the preview, width × height × 3
// bytes, then sections (32-byte name padded with NULs, u32 size) of variables (u8
// name length, name, u32 size, data). The console's RAM is variable RAM of section
// CPU, the mapper's work RAM variable WRAM of section MAPR: byte arrays, which the
// endianness flag leaves as they are.
namespace {

constexpr qint64 HeaderSize = 32;
constexpr qint64 SectionHeader = 36;
constexpr quint32 BigEndianFlag = 0x80000000u;
constexpr quint32 OldestVersion = 0x900; // as Mednafen checks
constexpr int GzipLevel = 6;             // Mednafen's default

bool isGzip(const QByteArray &head)
{
    return head.startsWith("\x1f\x8b");
}

// A name as Mednafen compares it: up to its first NUL.
QByteArrayView nameAt(const QByteArray &bytes, qint64 at, qint64 length)
{
    const QByteArrayView name = QByteArrayView(bytes).sliced(at, length);
    const qsizetype end = name.indexOf('\0');
    return end < 0 ? name : name.first(end);
}

QString shown(QByteArrayView name)
{
    QString text;
    for (const char c : name)
        text += (c >= 0x20 && c <= 0x7e) ? QLatin1Char(c) : QLatin1Char('?');
    return text;
}

struct Found
{
    std::optional<qint64> at;

    void note(qint64 offset, const char *name)
    {
        if (at)
            throw FormatError(QStringLiteral("two %1 variables").arg(QLatin1String(name)));
        at = offset;
    }
};

Layout walk(const QByteArray &state)
{
    if (state.size() < HeaderSize)
        throw FormatError(QStringLiteral("the header is cut short"));
    const quint32 version = u32At(state, 16);
    if (version < OldestVersion || version >= 0x80000000u)
        throw FormatError(QStringLiteral("an unknown version 0x%1").arg(version, 0, 16));
    const qint64 total = u32At(state, 20) & ~BigEndianFlag;
    if (total != state.size())
        throw FormatError(QStringLiteral("the header gives %1 bytes of state, the state holds %2").arg(total).arg(state.size()));
    // Up to 2^64 pixels: counted unsigned, and compared before the 3 bytes each.
    const quint64 pixels = quint64(u32At(state, 24)) * u32At(state, 28);
    if (pixels > quint64(total - HeaderSize) / 3)
        throw FormatError(QStringLiteral("the preview runs past the end of the state"));
    const qint64 preview = static_cast<qint64>(pixels) * 3;
    Found ram;
    Found wram;
    bool otherWram = false; // of another size than this game's
    std::set<QByteArray> sections;
    for (qint64 at = HeaderSize + preview; at < total;) {
        if (total - at < SectionHeader)
            throw FormatError(QStringLiteral("a section header is cut short at byte %1 of the state").arg(at));
        const QByteArrayView section = nameAt(state, at, 32);
        const qint64 size = u32At(state, at + 32);
        const qint64 begin = at + SectionHeader;
        if (size > total - begin)
            throw FormatError(QStringLiteral("section %1 runs past the end of the state").arg(shown(section)));
        // Mednafen refuses a state that has one twice.
        if (!sections.insert(section.toByteArray()).second)
            throw FormatError(QStringLiteral("two %1 sections").arg(shown(section)));
        const qint64 end = begin + size;
        for (qint64 variable = begin; variable < end;) {
            const qint64 nameLength = static_cast<unsigned char>(state[variable]);
            if (end - variable < 1 + nameLength + 4)
                throw FormatError(QStringLiteral("a variable header is cut short in section %1").arg(shown(section)));
            const QByteArrayView name = nameAt(state, variable + 1, nameLength);
            const qint64 length = u32At(state, variable + 1 + nameLength);
            const qint64 data = variable + 1 + nameLength + 4;
            if (length > end - data)
                throw FormatError(QStringLiteral("variable %1 runs past the end of section %2").arg(shown(name), shown(section)));
            if (section == "CPU" && name == "RAM" && length == Status::ConsoleRamSize)
                ram.note(data, "RAM");
            if (section == "MAPR" && name == "WRAM") {
                if (length == Status::WorkRamSize)
                    wram.note(data, "WRAM");
                else
                    otherWram = true;
            }
            variable = data + length;
        }
        at = end;
    }
    if (!ram.at)
        throw FormatError(QStringLiteral("no RAM variable of %1 bytes in section CPU").arg(Status::ConsoleRamSize));
    if (!wram.at && !otherWram)
        throw WithoutWorkRam();
    if (!wram.at)
        throw FormatError(QStringLiteral("no WRAM variable of %1 bytes in section MAPR").arg(Status::WorkRamSize));
    return {*ram.at, *wram.at};
}

class MednafenFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("Mednafen"); }
    // The slots, and the state it saves when a game ends.
    QStringList patterns() const override { return {QStringLiteral("*.mc[0-9]"), QStringLiteral("*.mca")}; }
    // The older magic is as long as the head: a shorter look takes such a state
    // for a NESten one.
    std::vector<QByteArray> signatures() const override
    {
        return {QByteArrayLiteral("MDFNSVST"), QByteArrayLiteral("MEDNAFENSVESTATE")};
    }

    // Mednafen reads its states through zlib's gzread(), which takes gzip and raw
    // files alike; gzip's own signature is no one format's.
    bool claims(const QByteArray &head) const override { return isGzip(head) || SaveFormat::claims(head); }

    Decoded decode(const QByteArray &file) const override
    {
        const bool compressed = isGzip(file);
        QByteArray bytes = compressed ? Zlib::gunzip(file, MaxStateSize) : file;
        if (compressed && !SaveFormat::claims(bytes))
            throw FormatError(QStringLiteral("the gzip-compressed data is not a Mednafen save state"));
        Decoded state;
        state.layout = walk(bytes);
        state.bytes = std::move(bytes);
        if (!compressed)
            state.inPlaceAt = 0;
        state.form = compressed ? QStringLiteral("compressed") : QStringLiteral("uncompressed");
        return state;
    }

    QByteArray encode(const QByteArray &file, const QByteArray &decoded) const override
    {
        return isGzip(file) ? Zlib::gzip(decoded, GzipLevel) : decoded;
    }
};

} // namespace

const SaveFormat &MednafenStates()
{
    static const MednafenFormat format;
    return format;
}
