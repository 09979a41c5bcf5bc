// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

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

// A cursor over bytes that never reads past their end; what it cannot read is
// refused in the words the caller gives: a text, or a function that makes it only
// when it is needed.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    qint64 at() const { return m_at; }
    qint64 left() const { return m_bytes.size() - m_at; }

    template<typename Why>
    quint32 u32(const Why &cutShort)
    {
        if (left() < 4)
            throw FormatError(text(cutShort));
        const quint32 value = u32At(m_bytes, m_at);
        m_at += 4;
        return value;
    }

    quint8 u8(const QString &cutShort)
    {
        if (left() < 1)
            throw FormatError(cutShort);
        return static_cast<quint8>(m_bytes[m_at++]);
    }

    // The next size bytes, which must lie inside.
    template<typename Why>
    QByteArrayView take(qint64 size, const Why &pastTheEnd)
    {
        if (size > left())
            throw FormatError(text(pastTheEnd));
        const QByteArrayView bytes = QByteArrayView(m_bytes).sliced(m_at, size);
        m_at += size;
        return bytes;
    }

private:
    static QString text(const QString &why) { return why; }
    template<typename Make>
    static QString text(const Make &why)
    {
        return why();
    }

    const QByteArray &m_bytes;
    qint64 m_at = 0;
};

// Where the console's data starts in file (its compression flag) and whether
// the file holds it compressed.
struct Header
{
    qint64 flag = 0;
    bool compressed = false;
};

Header walkHeader(const QByteArray &file)
{
    Reader r(file);
    const QString cutShort = QStringLiteral("the header is cut short");
    r.take(3, cutShort);
    r.u32(cutShort); // the emulator's version: the format version says the layout
    const quint32 version = r.u32(cutShort);
    if (version != FormatVersion)
        throw FormatError(QStringLiteral("an unknown format version %1").arg(version));
    const quint32 console = r.u32(cutShort);
    if (console != Nes)
        throw FormatError(QStringLiteral("a state of %1, not of the NES").arg(consoleName(console)));
    for (int i = 0; i < 4; ++i)
        r.u32(cutShort); // the screen's size, width, height and scale
    const qint64 screen = r.u32(cutShort);
    if (screen > MaxScreen)
        throw FormatError(QStringLiteral("a screen of %1 compressed bytes").arg(screen));
    r.take(screen, QStringLiteral("the screen runs past the end of the file"));
    const qint64 name = r.u32(QStringLiteral("the ROM name's length is cut short"));
    r.take(name, QStringLiteral("the ROM name runs past the end of the file"));
    Header header;
    header.flag = r.at();
    const quint8 flag = r.u8(QStringLiteral("the file ends before the console's data"));
    if (flag > 1)
        throw FormatError(QStringLiteral("an unknown compression flag %1").arg(flag));
    header.compressed = flag == 1;
    return header;
}

struct Found
{
    std::optional<qint64> at;

    void note(qint64 offset, QByteArrayView name)
    {
        if (at)
            throw FormatError(QStringLiteral("two %1 values").arg(QLatin1String(name)));
        at = offset;
    }
};

// Walks the values from end to end, as Mesen 2 reads them.
Layout walkValues(const QByteArray &data)
{
    Found ram;
    Found workRam;
    Found saveRam;
    Reader r(data);
    while (r.left() > 0) {
        const qint64 start = r.at();
        const qsizetype end = data.indexOf('\0', start);
        if (end < 0)
            throw FormatError(QStringLiteral("a value's name is cut short at byte %1 of the state").arg(start));
        if (end == start)
            throw FormatError(QStringLiteral("a value without a name at byte %1 of the state").arg(start));
        const QByteArrayView name = QByteArrayView(data).sliced(start, end - start);
        for (const char c : name) {
            if (c <= ' ' || c >= 127)
                throw FormatError(QStringLiteral("a value's name holds byte 0x%1 at byte %2 of the state")
                                      .arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'))
                                      .arg(start));
        }
        r.take(name.size() + 1, QString());
        const qint64 size = r.u32([&] { return QStringLiteral("the size of value %1 is cut short").arg(QLatin1String(name)); });
        const qint64 value = r.at();
        r.take(size, [&] { return QStringLiteral("value %1 runs past the end of the state").arg(QLatin1String(name)); });
        if (name == RamName && size == Status::ConsoleRamSize)
            ram.note(value, name);
        else if (name == WorkRamName && size == Status::WorkRamSize)
            workRam.note(value, name);
        else if (name == SaveRamName && size == Status::WorkRamSize)
            saveRam.note(value, name);
    }
    if (!ram.at)
        throw FormatError(QStringLiteral("no %1 value of %2 bytes").arg(QLatin1String(RamName)).arg(Status::ConsoleRamSize));
    if (workRam.at && saveRam.at)
        throw FormatError(QStringLiteral("both %1 and %2 hold %3 bytes")
                              .arg(QLatin1String(WorkRamName), QLatin1String(SaveRamName))
                              .arg(Status::WorkRamSize));
    if (!workRam.at && !saveRam.at)
        throw FormatError(QStringLiteral("no %1 value of %2 bytes").arg(QLatin1String(WorkRamName)).arg(Status::WorkRamSize));
    return {*ram.at, workRam.at ? *workRam.at : *saveRam.at};
}

class Mesen2Format : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("Mesen 2"); }

    bool claims(const QByteArray &head) const override { return head.startsWith("MSS"); }

    Decoded decode(const QByteArray &file) const override
    {
        const Header header = walkHeader(file);
        Decoded state;
        const qint64 data = header.flag + 1;
        if (header.compressed) {
            Reader r(file);
            r.take(data, QString());
            const QString cutShort = QStringLiteral("the console's data header is cut short");
            const qint64 size = r.u32(cutShort);
            const qint64 stored = r.u32(cutShort);
            if (stored != r.left())
                throw FormatError(QStringLiteral("the header gives %1 compressed bytes, the file holds %2")
                                      .arg(stored).arg(r.left()));
            state.bytes = Zlib::inflateExactly(r.take(stored, QString()), size);
            state.form = QStringLiteral("compressed");
        } else {
            state.bytes = file.mid(data);
            state.inPlaceAt = data;
            state.form = QStringLiteral("uncompressed");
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
