// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "LittleEndian.h"

// Files that no format claims are taken for NESten states, which have no
// signature of their own; these are plainly something else. Read at NESten's
// offsets they would show noise, and a byte written there would damage them.
namespace {

struct Kind
{
    QByteArray magic;
    const char *what;
};

// iNES: 16-byte header, a 512-byte trainer when flag 6 bit 2 is set, PRG in 16 KiB
// and CHR in 8 KiB units; NES 2.0 adds the high bits of both counts in byte 9.
// A NESten state may begin with a copy of this header, but then runs longer.
qint64 romSize(const QByteArray &head)
{
    if (head.size() < 16 || !head.startsWith("NES\x1a"))
        return -1;
    const auto byte = [&head](int at) { return qint64(static_cast<unsigned char>(head[at])); };
    qint64 prg = byte(4);
    qint64 chr = byte(5);
    if ((byte(7) & 0x0c) == 0x08) {
        // Exponent-multiplier sizes (high nibble 0xF) are left out: no ROM of this
        // size is an NES game worth the guess.
        prg |= (byte(9) & 0x0f) << 8;
        chr |= (byte(9) & 0xf0) << 4;
    }
    return 16 + ((byte(6) & 0x04) ? 512 : 0) + prg * 16384 + chr * 8192;
}

} // namespace

QString KindOfOtherFile(const QByteArray &head, qint64 size)
{
    static const Kind kinds[] = {
        {QByteArray("PK\x03\x04", 4), "a zip archive (a zipped ROM, or a BizHawk save state?)"},
        {QByteArray("PK\x05\x06", 4), "a zip archive (a zipped ROM, or a BizHawk save state?)"},
        {QByteArray("7z\xbc\xaf\x27\x1c", 6), "a 7z archive"},
        {QByteArray("\xfd" "7zXZ\x00", 6), "an xz-compressed file"},
        {QByteArray("\x28\xb5\x2f\xfd", 4), "a zstd-compressed file"},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "a PNG image"},
        {QByteArray("\xff\xd8\xff", 3), "a JPEG image"},
        {QByteArray("GIF87a", 6), "a GIF image"},
        {QByteArray("GIF89a", 6), "a GIF image"},
        {QByteArray("\x7f" "ELF", 4), "a program (ELF)"},
        {QByteArray("NSS\x1a", 4), "a Nintendulator save state"},
        {QByteArray("VirtuaNES ST", 12), "a VirtuaNES save state"},
    };
    for (const Kind &kind : kinds) {
        if (head.startsWith(kind.magic))
            return QLatin1String(kind.what);
    }
    // bzip2: "BZh" and a block size digit.
    if (head.size() >= 4 && head.startsWith("BZh") && head[3] >= '1' && head[3] <= '9')
        return QStringLiteral("a bzip2-compressed file");
    // "BM" alone is too common a start to go by: a bitmap also states its length.
    if (head.size() >= 6 && head.startsWith("BM") && u32At(head, 2) == size)
        return QStringLiteral("a BMP image");
    if (head.startsWith("MZ"))
        return QStringLiteral("a Windows or DOS program");
    if (const qint64 rom = romSize(head); rom >= 0 && rom == size)
        return QStringLiteral("a NES ROM");
    return QString();
}
