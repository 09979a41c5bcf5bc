// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "ByteReader.h"
#include "LittleEndian.h"
#include "Zlib.h"

#include <iterator>

// Mesen 2 (.mss). A header: "MSS", u32 emulator version, u32 format version, u32
// console type; the screen as it was (u32 frame buffer size, width, height, scale
// in percent, u32 compressed size, one zlib stream); u32 length and the ROM's file
// name. Then the console's data: u8 1, u32 size, u32 compressed size, one zlib
// stream; or u8 0 and the data itself to the end of the file. The data is a run of
// values, each a name (printable ASCII up to a NUL), u32 size and its bytes. The
// console's RAM is the value memoryManager.internalRam, the cartridge's work RAM
// mapper.workRam, or on a board with a battery mapper.saveRam.
//
// Everything but the data is kept byte for byte; the data is compressed again with
// zlib's compress2() at level 1, the call and level Mesen 2 saves with (its
// miniz makes other bytes of the same stream).
namespace {

constexpr quint32 FormatVersion = 4; // the layout this walk knows
constexpr quint32 Nes = 2;
constexpr int Level = 1;
constexpr qint64 MaxScreen = 2 * 1024 * 1024; // Mesen 2's own bound
const QByteArray RamName("memoryManager.internalRam");
const QByteArray WorkRamName("mapper.workRam");
const QByteArray SaveRamName("mapper.saveRam");

QString consoleName(quint32 type)
{
    static const char *const names[] = {"the SNES", "the Game Boy", "the NES", "the PC Engine", "the Master System",
                                        "the Game Boy Advance", "the WonderSwan"};
    return type < std::size(names) ? QLatin1String(names[type]) : QStringLiteral("console %1").arg(type);
}

// Where the console's data starts in file (its compression flag) and whether
// the file holds it compressed.
struct Header
{
    qint64 flag = 0;
    bool compressed = false;
};

Header walkHeader(const QByteArray &file)
{
    ByteReader r(file, QStringLiteral("the file"));
    r.need(15, QStringLiteral("the header"));
    r.skip(3);
    r.u32(); // the emulator's version: the format version says the layout
    const quint32 version = r.u32();
    if (version != FormatVersion)
        throw FormatError(QStringLiteral("an unknown format version %1").arg(version));
    const quint32 console = r.u32();
    if (console != Nes)
        throw FormatError(QStringLiteral("a state of %1, not of the NES").arg(consoleName(console)));
    r.need(20, QStringLiteral("the screen's header"));
    r.skip(16); // its size, width, height and scale
    const qint64 screen = r.u32();
    if (screen > MaxScreen)
        throw FormatError(QStringLiteral("a screen of %1 compressed bytes").arg(screen));
    r.child(screen, QStringLiteral("the screen"));
    r.need(4, QStringLiteral("the ROM name's length"));
    r.child(r.u32(), QStringLiteral("the ROM name"));
    Header header;
    header.flag = r.pos();
    r.need(1, QStringLiteral("the console's data"));
    const quint8 flag = r.u8();
    if (flag > 1)
        throw FormatError(QStringLiteral("an unknown compression flag %1").arg(flag));
    header.compressed = flag == 1;
    return header;
}

// Walks the values from end to end, as Mesen 2 reads them. A refusal's words are
// made only when the reader refuses: a state holds hundreds of values.
Layout walkValues(const QByteArray &data)
{
    OneMemory ram(QStringLiteral("value"), QLatin1String(RamName), Status::ConsoleRamSize);
    // The board's 8 KiB at $6000: work RAM, or save RAM where it has a battery;
    // the other is empty.
    OneMemory workRam(QStringLiteral("value"),
                      QStringLiteral("%1 or %2").arg(QLatin1String(WorkRamName), QLatin1String(SaveRamName)),
                      Status::WorkRamSize);
    ByteReader r(data);
    while (!r.atEnd()) {
        const qint64 start = r.pos();
        const qsizetype nul = data.indexOf('\0', start);
        const qint64 end = nul < 0 ? data.size() : nul;
        r.need(end + 1 - start, QStringLiteral("a value's name"));
        if (end == start)
            throw FormatError(QStringLiteral("a value without a name at byte %1 of the state").arg(start));
        const QByteArrayView name = r.bytes(end + 1 - start).chopped(1);
        for (const char c : name) {
            if (c <= ' ' || c >= 127)
                throw FormatError(QStringLiteral("a value's name holds byte 0x%1 at byte %2 of the state")
                                      .arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'))
                                      .arg(start));
        }
        if (r.left() < 4)
            r.need(4, QStringLiteral("the size of value %1").arg(QLatin1String(name)));
        const qint64 size = r.u32();
        if (size > r.left())
            r.child(size, QStringLiteral("value %1").arg(QLatin1String(name)));
        const qint64 value = r.pos();
        r.skip(size);
        if (name == RamName)
            ram.found(value, size);
        else if ((name == WorkRamName || name == SaveRamName) && size != 0)
            workRam.found(value, size);
    }
    return layoutOf(ram, workRam);
}

class Mesen2Format : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("Mesen 2"); }

    QStringList patterns() const override { return {QStringLiteral("*.mss")}; }
    const std::vector<QByteArray> &signatures() const override
    {
        static const std::vector<QByteArray> signatures = {QByteArrayLiteral("MSS")};
        return signatures;
    }

    Decoded decode(const QByteArray &file) const override
    {
        const Header header = walkHeader(file);
        Decoded state;
        const qint64 data = header.flag + 1;
        if (header.compressed) {
            ByteReader r(file, QStringLiteral("the file"));
            r.skip(data);
            r.need(8, QStringLiteral("the console's data header"));
            const qint64 size = r.u32();
            const qint64 stored = r.u32();
            if (stored != r.left()) {
                const QString why = QStringLiteral("the header gives %1 compressed bytes, the file holds %2")
                                        .arg(stored)
                                        .arg(r.left());
                throw FormatError(r.left() < stored ? Zlib::endsEarly(why) : why);
            }
            state.bytes = Zlib::inflateExactly(r.bytes(stored), size);
        } else {
            state.bytes = file.mid(data);
            state.inPlaceAt = data;
        }
        state.layout = walkValues(state.bytes);
        return state;
    }

    QByteArray encode(const QByteArray &file, const QByteArray &decoded) const override
    {
        const Header header = walkHeader(file);
        const QByteArray kept = file.left(header.flag + 1);
        if (!header.compressed)
            return kept + decoded;
        const QByteArray stream = Zlib::compress(decoded, Level);
        QByteArray sizes(8, Qt::Uninitialized);
        setU32At(sizes, 0, static_cast<quint32>(decoded.size()));
        setU32At(sizes, 4, static_cast<quint32>(stream.size()));
        return kept + sizes + stream;
    }
};

} // namespace

const SaveFormat &Mesen2States()
{
    static const Mesen2Format format;
    return format;
}
