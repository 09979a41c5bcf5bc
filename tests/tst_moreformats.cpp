// SPDX-License-Identifier: GPL-3.0-or-later
// Mednafen, RetroArch and Nestopia states through the format layer: the states the
// real emulators made, walked to the offsets written out here; written back in the
// emulators' own forms; and refused, with nothing written, when any layer of them
// does not hold together.
#include "MoreStates.h"
#include "SaveStateFixture.h"
#include "StatusFile.h"
#include "formats/SaveFormats.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace More;

namespace {

const Status::Field &field(const QString &name)
{
    for (const Status::Field &f : Status::fields()) {
        if (f.name == name)
            return f;
    }
    qFatal("no field %s", qPrintable(name));
}

QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray mednafenRaw()
{
    return fixture(QStringLiteral("mednafen/status-raw.mc0"));
}

QByteArray mednafenGzip()
{
    return fixture(QStringLiteral("mednafen/status.mc0"));
}

QByteArray retroArchRzip()
{
    return fixture(QStringLiteral("retroarch/status.state"));
}

QByteArray retroArchPlain()
{
    return fixture(QStringLiteral("retroarch/status-plain.state"));
}

// The Nestopia data in the plain RetroArch fixture, as a Nestopia file.
QByteArray nestopiaPlain()
{
    return retroArchPlain().mid(16, 13301);
}

// Decoded with compressed memory chunks: the memory as it is, behind the flag 1.
QByteArray nestopiaDecoded(bool compressedRam, bool compressedWorkRam)
{
    QByteArray decoded = nestopiaPlain();
    decoded[55] = compressedRam ? 1 : 0;
    decoded[4886] = compressedWorkRam ? 1 : 0;
    return decoded;
}

} // namespace

class TestMoreFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statesAreWalked_data();
    void statesAreWalked();
    void encodedAsTheEmulatorsDo_data();
    void encodedAsTheEmulatorsDo();
    void damagedStatesAreRefused_data();
    void damagedStatesAreRefused();
    void startsLikeAStateIsNeverReadAsNesten_data();
    void startsLikeAStateIsNeverReadAsNesten();
    void compressedStatesAreReplacedWhole_data();
    void compressedStatesAreReplacedWhole();
    void uncompressedStatesArePatchedInPlace_data();
    void uncompressedStatesArePatchedInPlace();
};

void TestMoreFormats::statesAreWalked_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("consoleRam");
    QTest::addColumn<qint64>("workRam");
    QTest::addColumn<qint64>("inPlaceAt"); // -1: encoded again
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("decoded");

    const QByteArray raw = mednafenRaw();
    QTest::newRow("Mednafen, gzip") << mednafenGzip() << QStringLiteral("Mednafen") << qint64(386) << qint64(6087)
                                    << qint64(-1) << QStringLiteral("compressed") << gunzipped(mednafenGzip());
    QTest::newRow("Mednafen, raw") << raw << QStringLiteral("Mednafen") << qint64(386) << qint64(6087) << qint64(0)
                                   << QStringLiteral("uncompressed") << raw;
    // Bit 31 of the length: multi-byte variables stored big-endian; RAM and WRAM
    // are bytes, the same either way.
    const QByteArray bigEndian = withU32(raw, 20, 14401u | 0x80000000u);
    QTest::newRow("Mednafen, big-endian") << bigEndian << QStringLiteral("Mednafen") << qint64(386) << qint64(6087)
                                          << qint64(0) << QStringLiteral("uncompressed") << bigEndian;
    // A 2 × 1 preview shifts everything by 6 bytes.
    const QByteArray preview = withU32(withU32(withU32(raw.left(32), 20, 14407), 24, 2), 28, 1) + "pixels" + raw.mid(32);
    QTest::newRow("Mednafen, with a preview") << preview << QStringLiteral("Mednafen") << qint64(392) << qint64(6093)
                                              << qint64(0) << QStringLiteral("uncompressed") << preview;

    QTest::newRow("RetroArch, RZIP") << retroArchRzip() << QStringLiteral("RetroArch") << qint64(72) << qint64(4903)
                                     << qint64(-1) << QStringLiteral("compressed") << unrzipped(retroArchRzip());
    QTest::newRow("RetroArch, plain") << retroArchPlain() << QStringLiteral("RetroArch") << qint64(72) << qint64(4903)
                                      << qint64(0) << QStringLiteral("uncompressed") << retroArchPlain();
    const QByteArray small = rzipped(retroArchPlain(), 4096); // four chunks, the last of 1040 bytes
    QTest::newRow("RetroArch, RZIP in small chunks") << small << QStringLiteral("RetroArch") << qint64(72)
                                                     << qint64(4903) << qint64(-1) << QStringLiteral("compressed")
                                                     << retroArchPlain();
    // Other blocks are kept, before MEM or after it.
    const QByteArray achievements = "RASTATE\x01" + QByteArray("ACHV") + u32(5) + QByteArray("cheev\0\0\0", 8) + retroArchPlain().mid(8);
    QTest::newRow("RetroArch, a block before MEM") << achievements << QStringLiteral("RetroArch") << qint64(88)
                                                   << qint64(4919) << qint64(0) << QStringLiteral("uncompressed")
                                                   << achievements;
    const QByteArray compressedChunks = rastate(nestopiaState(true, true), QByteArray("RPLY") + u32(3) + "abc" + QByteArray(5, '\0'));
    QTest::newRow("RetroArch, compressed Nestopia chunks")
        << compressedChunks << QStringLiteral("RetroArch") << qint64(72) << qint64(4903) << qint64(-1)
        << QStringLiteral("compressed") << rastate(nestopiaDecoded(true, true), QByteArray("RPLY") + u32(3) + "abc" + QByteArray(5, '\0'));
    // Older RetroArch: the core's data alone, which is also what Nestopia keeps.
    QTest::newRow("Nestopia, plain") << nestopiaPlain() << QStringLiteral("Nestopia") << qint64(56) << qint64(4887)
                                     << qint64(0) << QStringLiteral("uncompressed") << nestopiaPlain();
    QTest::newRow("Nestopia, compressed RAM") << nestopiaState(true, false) << QStringLiteral("Nestopia") << qint64(56)
                                              << qint64(4887) << qint64(-1) << QStringLiteral("compressed")
                                              << nestopiaDecoded(true, false);
    QTest::newRow("Nestopia, compressed work RAM") << nestopiaState(false, true) << QStringLiteral("Nestopia")
                                                   << qint64(56) << qint64(4887) << qint64(-1)
                                                   << QStringLiteral("compressed") << nestopiaDecoded(false, true);
    QTest::newRow("Nestopia, RZIP") << rzipped(nestopiaState(true, true)) << QStringLiteral("RetroArch") << qint64(56)
                                    << qint64(4887) << qint64(-1) << QStringLiteral("compressed")
                                    << nestopiaDecoded(true, true);
}

void TestMoreFormats::statesAreWalked()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, format);
    QFETCH(qint64, consoleRam);
    QFETCH(qint64, workRam);
    QFETCH(qint64, inPlaceAt);
    QFETCH(QString, form);
    QFETCH(QByteArray, decoded);
    QVERIFY(!decoded.isEmpty());
    const SaveFormat &claimed = FormatOf(file.left(SaveFormat::HeadSize));
    QCOMPARE(claimed.name(), format);
    Decoded state;
    try {
        state = claimed.decode(file);
    } catch (const FormatError &error) {
        QFAIL(qPrintable(error.why()));
    }
    QCOMPARE(state.layout.consoleRam, consoleRam);
    QCOMPARE(state.layout.workRam, workRam);
    QCOMPARE(state.inPlaceAt.value_or(-1), inPlaceAt);
    QCOMPARE(state.form, form);
    QCOMPARE(state.bytes, decoded);
    QCOMPARE(state.bytes.mid(consoleRam + 0x200, 0x600), cartridgeConsoleRam());
    QCOMPARE(state.bytes.mid(workRam, 0x2000), cartridgeWorkRam());
}

void TestMoreFormats::encodedAsTheEmulatorsDo_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("lives"); // in the decoded state
    QTest::addColumn<QByteArray>("edited"); // the file with lives 9, as the emulator would write it

    const QByteArray raw = mednafenRaw();
    // Mednafen's own gzip of its state, byte for byte: level 6, zlib's header.
    QCOMPARE(gzipped(gunzipped(mednafenGzip())), mednafenGzip());
    QTest::newRow("Mednafen, gzip") << mednafenGzip() << qint64(386 + 0x736)
                                    << gzipped(withByte(gunzipped(mednafenGzip()), 386 + 0x736, 9));
    QTest::newRow("Mednafen, raw") << raw << qint64(386 + 0x736) << withByte(raw, 386 + 0x736, 9);
    // RetroArch's own RZIP, byte for byte: level 6, chunks of 128 KiB.
    QCOMPARE(rzipped(unrzipped(retroArchRzip())), retroArchRzip());
    QTest::newRow("RetroArch, RZIP") << retroArchRzip() << qint64(72 + 0x736)
                                     << rzipped(withByte(retroArchPlain(), 72 + 0x736, 9));
    QTest::newRow("RetroArch, RZIP in small chunks")
        << rzipped(retroArchPlain(), 4096) << qint64(72 + 0x736) << rzipped(withByte(retroArchPlain(), 72 + 0x736, 9), 4096);
    QTest::newRow("RetroArch, plain") << retroArchPlain() << qint64(72 + 0x736) << withByte(retroArchPlain(), 72 + 0x736, 9);
    // A compressed chunk is compressed again at Nestopia's level 9; the lengths of
    // RAM, CPU, NST and MEM follow its new size.
    const QByteArray ram = withByte(nestopiaRam(), 0x736, 9);
    const QByteArray ramChunk = chunk("RAM", memoryPayload(ram, true));
    const QByteArray workRamChunk = chunk("WRM", memoryPayload(nestopiaWorkRam(), true));
    QTest::newRow("RetroArch, RZIP of compressed Nestopia chunks")
        << rzipped(rastate(nestopiaState(true, true))) << qint64(72 + 0x736)
        << rzipped(rastate(nestopiaData(ramChunk, workRamChunk)));
    QTest::newRow("Nestopia, compressed") << nestopiaState(true, true) << qint64(56 + 0x736)
                                          << nestopiaData(ramChunk, workRamChunk);
    QTest::newRow("Nestopia, plain") << nestopiaPlain() << qint64(56 + 0x736) << withByte(nestopiaPlain(), 56 + 0x736, 9);
}

// Unchanged, a state encodes to the very file; with lives 9, to what the
// emulator would have written.
void TestMoreFormats::encodedAsTheEmulatorsDo()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, lives);
    QFETCH(QByteArray, edited);
    const SaveFormat &format = FormatOf(file.left(SaveFormat::HeadSize));
    try {
        const Decoded state = format.decode(file);
        QCOMPARE(format.encode(file, state.bytes), file);
        QCOMPARE(state.bytes[lives], char(5));
        QCOMPARE(format.encode(file, withByte(state.bytes, lives, 9)), edited);
    } catch (const FormatError &error) {
        QFAIL(qPrintable(error.why()));
    }
}

void TestMoreFormats::damagedStatesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("why");

    const QString mednafen = QStringLiteral("Mednafen");
    const QByteArray raw = mednafenRaw();
    // A raw state cut or grown to size, with the total length made to match.
    const auto sized = [](const QByteArray &state) { return withU32(state, 20, quint32(state.size())); };
    QTest::newRow("Mednafen: header cut short") << raw.left(31) << mednafen << QStringLiteral("the header is cut short");
    QTest::newRow("Mednafen: total length too large")
        << withU32(raw, 20, 14402) << mednafen << QStringLiteral("the header gives 14402 bytes of state, the state holds 14401");
    QTest::newRow("Mednafen: total length too small")
        << withU32(raw, 20, 14400) << mednafen << QStringLiteral("the header gives 14400 bytes of state, the state holds 14401");
    QTest::newRow("Mednafen: cut short") << raw.left(14400) << mednafen
                                         << QStringLiteral("the header gives 14401 bytes of state, the state holds 14400");
    QTest::newRow("Mednafen: version too old") << withU32(raw, 16, 0x8FF) << mednafen << QStringLiteral("an unknown version 0x8ff");
    QTest::newRow("Mednafen: preview past the end") << withU32(withU32(raw, 24, 100), 28, 100) << mednafen
                                                    << QStringLiteral("the preview runs past the end of the state");
    QTest::newRow("Mednafen: preview of gigabytes") << withU32(withU32(raw, 24, 0xFFFFFFFF), 28, 0xFFFFFFFF) << mednafen
                                                    << QStringLiteral("the preview runs past the end of the state");
    QTest::newRow("Mednafen: cut after section CPU") << sized(raw.left(2434)) << mednafen
                                                     << QStringLiteral("no WRAM variable of 8192 bytes in section MAPR");
    QTest::newRow("Mednafen: cut in a section header") << sized(raw.left(2444)) << mednafen
                                                       << QStringLiteral("a section header is cut short at byte 2434 of the state");
    QTest::newRow("Mednafen: cut in a section") << sized(raw.left(2475)) << mednafen
                                                << QStringLiteral("section CPUC runs past the end of the state");
    QTest::newRow("Mednafen: cut in a variable header") << sized(withU32(raw.left(2475), 2466, 5)) << mednafen
                                                        << QStringLiteral("a variable header is cut short in section CPUC");
    QTest::newRow("Mednafen: section larger than it is") << withU32(raw, 320, 2111) << mednafen
                                                         << QStringLiteral("a variable header is cut short in section CPU");
    QTest::newRow("Mednafen: section smaller than it is") << withU32(raw, 320, 2109) << mednafen
                                                          << QStringLiteral("variable RAM runs past the end of section CPU");
    QTest::newRow("Mednafen: section looping") << withU32(raw, 320, 0xFFFFFFDC) << mednafen
                                               << QStringLiteral("section CPU runs past the end of the state");
    QTest::newRow("Mednafen: variable larger than it is") << withU32(raw, 382, 2049) << mednafen
                                                          << QStringLiteral("variable RAM runs past the end of section CPU");
    QTest::newRow("Mednafen: variable looping") << withU32(raw, 382, 0xFFFFFFFB) << mednafen
                                                << QStringLiteral("variable RAM runs past the end of section CPU");
    QTest::newRow("Mednafen: no RAM") << withByte(raw, 379, 'X') << mednafen
                                      << QStringLiteral("no RAM variable of 2048 bytes in section CPU");
    QTest::newRow("Mednafen: WRAM in another section") << withByte(raw, 6045, 'X') << mednafen
                                                       << QStringLiteral("no WRAM variable of 8192 bytes in section MAPR");
    QTest::newRow("Mednafen: two CPU sections") << withU32(raw, 132, 0x555043) << mednafen << QStringLiteral("two CPU sections");
    QByteArray twoRams = raw.left(2434) + raw.mid(378, 2056) + raw.mid(2434);
    twoRams = sized(withU32(twoRams, 320, 2110 + 2056));
    QTest::newRow("Mednafen: two RAM variables") << twoRams << mednafen << QStringLiteral("two RAM variables");

    const QByteArray gzip = mednafenGzip();
    const qsizetype g = gzip.size();
    QTest::newRow("gzip: checksum flipped") << withByte(gzip, g - 8, gzip[g - 8] ^ 0x01) << mednafen
                                            << QStringLiteral("the gzip checksum does not match the data");
    QTest::newRow("gzip: length flipped") << withByte(gzip, g - 4, gzip[g - 4] ^ 0x01) << mednafen
                                          << QStringLiteral("the gzip length does not match the data");
    QTest::newRow("gzip: method damaged") << withByte(gzip, 2, 9) << mednafen << QStringLiteral("the gzip header is damaged");
    QTest::newRow("gzip: a flipped byte in the data") << withByte(gzip, 10, gzip[10] ^ 0x40) << mednafen
                                                      << QStringLiteral("the compressed data is damaged");
    QTest::newRow("gzip: trailer cut short") << gzip.left(g - 1) << mednafen << QStringLiteral("the compressed data ends early");
    QTest::newRow("gzip: no trailer") << gzip.left(g - 8) << mednafen << QStringLiteral("the compressed data ends early");
    QTest::newRow("gzip: header only") << gzip.left(10) << mednafen << QStringLiteral("the compressed data ends early");
    QTest::newRow("gzip: bytes after it") << gzip + QByteArray(2, '\0') << mednafen << QStringLiteral("2 bytes follow the compressed data");
    QTest::newRow("gzip: not Mednafen's") << gzipped("FCSX and so on") << mednafen
                                          << QStringLiteral("the gzip-compressed data is not a Mednafen save state");
    QTest::newRow("gzip: a damaged state inside") << gzipped(raw.left(14400)) << mednafen
                                                  << QStringLiteral("the header gives 14401 bytes of state, the state holds 14400");
    QTest::newRow("gzip: gigabytes") << gzipped("MDFNSVST" + QByteArray(9 * 1024 * 1024, '\0')) << mednafen
                                     << QStringLiteral("the compressed data holds more than 8388608 bytes");

    const QString retroArch = QStringLiteral("RetroArch");
    const QByteArray rzip = retroArchRzip();
    QTest::newRow("RZIP: header cut short") << rzip.left(19) << retroArch << QStringLiteral("the RZIP header is cut short");
    QTest::newRow("RZIP: another version") << withByte(rzip, 6, 2) << retroArch << QStringLiteral("an unknown RZIP version 2");
    QTest::newRow("RZIP: chunk size 0") << withU32(rzip, 8, 0) << retroArch << QStringLiteral("an RZIP chunk size of 0");
    QTest::newRow("RZIP: total size 0") << withU32(rzip, 12, 0) << retroArch << QStringLiteral("a stated size of 0 bytes");
    QTest::newRow("RZIP: gigabytes stated") << withU32(rzip, 16, 1) << retroArch
                                            << QStringLiteral("a stated size of 4294980624 bytes");
    QTest::newRow("RZIP: total size too large") << withU32(rzip, 12, 13329) << retroArch
                                                << QStringLiteral("RZIP chunk 1: the compressed data holds 13328 bytes, not the stated 13329");
    QTest::newRow("RZIP: total size too small") << withU32(rzip, 12, 13327) << retroArch
                                                << QStringLiteral("RZIP chunk 1: the compressed data holds more than the stated 13327 bytes");
    QTest::newRow("RZIP: chunk size too small") << withU32(rzip, 8, 4096) << retroArch
                                                << QStringLiteral("RZIP chunk 1: the compressed data holds more than the stated 4096 bytes");
    QTest::newRow("RZIP: chunk larger than it is") << withU32(rzip, 20, 3343) << retroArch
                                                   << QStringLiteral("RZIP chunk 1 runs past the end of the file");
    QTest::newRow("RZIP: chunk looping") << withU32(rzip, 20, 0xFFFFFFFC) << retroArch
                                         << QStringLiteral("RZIP chunk 1 runs past the end of the file");
    QTest::newRow("RZIP: chunk smaller than it is") << withU32(rzip, 20, 3341) << retroArch
                                                    << QStringLiteral("RZIP chunk 1: the compressed data ends early");
    QTest::newRow("RZIP: empty chunk") << withU32(rzip, 20, 0) << retroArch << QStringLiteral("RZIP chunk 1 is empty");
    QTest::newRow("RZIP: cut in a chunk header") << rzip.left(22) << retroArch
                                                 << QStringLiteral("the RZIP data ends before chunk 1");
    QTest::newRow("RZIP: cut in a chunk") << rzip.left(rzip.size() - 1) << retroArch
                                          << QStringLiteral("RZIP chunk 1 runs past the end of the file");
    QTest::newRow("RZIP: bytes after the last chunk") << rzip + u32(0) << retroArch
                                                      << QStringLiteral("4 bytes follow the last RZIP chunk");
    QTest::newRow("RZIP: a flipped byte in the stream") << withByte(rzip, 24, rzip[24] ^ 0x01) << retroArch
                                                        << QStringLiteral("RZIP chunk 1: the compressed data is damaged");
    QTest::newRow("RZIP: a flipped byte in the checksum")
        << withByte(rzip, rzip.size() - 1, rzip[rzip.size() - 1] ^ 0x01) << retroArch
        << QStringLiteral("RZIP chunk 1: the compressed data is damaged");
    const QByteArray plain = retroArchPlain();
    const QByteArray unevenChunks = rzipHeader(4096, 13328) + rzipChunks(plain.left(4096), 4096)
        + rzipChunks(plain.mid(4096, 4095), 4096) + rzipChunks(plain.mid(8191), 4096);
    QTest::newRow("RZIP: a chunk short of the chunk size")
        << unevenChunks << retroArch << QStringLiteral("RZIP chunk 2: the compressed data holds 4095 bytes, not the stated 4096");
    const QByteArray fourChunks = rzipped(plain, 4096);
    QTest::newRow("RZIP: the last chunk missing") << fourChunks.left(fourChunks.size() - 4 - zlibStream(plain.mid(12288), 6).size())
                                                  << retroArch << QStringLiteral("the RZIP data ends before chunk 4");
    QTest::newRow("RZIP: not a state") << rzipped("hello") << retroArch
                                       << QStringLiteral("the core's data is not Nestopia's, the one core Quillborne knows");

    QTest::newRow("RASTATE: header cut short") << QByteArray("RASTATE") << retroArch
                                               << QStringLiteral("the RASTATE header is cut short");
    QTest::newRow("RASTATE: another version") << withByte(plain, 7, 2) << retroArch << QStringLiteral("an unknown RASTATE version 2");
    QTest::newRow("RASTATE: MEM past the end") << withU32(plain, 12, 13320) << retroArch
                                               << QStringLiteral("block MEM runs past the end of the state");
    QTest::newRow("RASTATE: MEM looping") << withU32(plain, 12, 0xFFFFFFF8) << retroArch
                                          << QStringLiteral("block MEM runs past the end of the state");
    QTest::newRow("RASTATE: MEM larger than its data") << withU32(plain, 12, 13302) << retroArch
                                                       << QStringLiteral("1 bytes follow chunk NST");
    QTest::newRow("RASTATE: MEM smaller than its data") << withU32(plain, 12, 13300) << retroArch
                                                        << QStringLiteral("chunk NST runs past the end of the data");
    QTest::newRow("RASTATE: no END") << plain.left(13320) << retroArch << QStringLiteral("no END block");
    QTest::newRow("RASTATE: cut in END") << plain.left(13324) << retroArch
                                         << QStringLiteral("a block header is cut short at byte 13320");
    QTest::newRow("RASTATE: bytes after END") << plain + QByteArray(8, '\0') << retroArch
                                              << QStringLiteral("8 bytes follow the END block");
    QTest::newRow("RASTATE: END past the end") << withU32(plain, 13324, 1) << retroArch
                                               << QStringLiteral("block END runs past the end of the state");
    QTest::newRow("RASTATE: no MEM") << withByte(plain, 8, 'X') << retroArch << QStringLiteral("no MEM block");
    QTest::newRow("RASTATE: two MEM") << plain.left(13320) + plain.mid(8, 13312) + plain.mid(13320) << retroArch
                                      << QStringLiteral("two MEM blocks");
    QTest::newRow("RASTATE: another core's data") << withByte(plain, 16, 'X') << retroArch
                                                  << QStringLiteral("the core's data is not Nestopia's, the one core Quillborne knows");

    // Nestopia's chunks, in a Nestopia file (bytes as in the plain fixture, less 16).
    const QString nestopia = QStringLiteral("Nestopia");
    const QByteArray nst = nestopiaPlain();
    QTest::newRow("Nestopia: header cut short") << nst.left(7) << nestopia << QStringLiteral("the NST chunk's header is cut short");
    QTest::newRow("Nestopia: NST larger than the data") << withU32(nst, 4, 13294) << nestopia
                                                        << QStringLiteral("chunk NST runs past the end of the data");
    QTest::newRow("Nestopia: NST smaller than the data") << withU32(nst, 4, 13292) << nestopia
                                                         << QStringLiteral("1 bytes follow chunk NST");
    QTest::newRow("Nestopia: cut short") << nst.left(13300) << nestopia << QStringLiteral("chunk NST runs past the end of the data");
    QTest::newRow("Nestopia: CPU past its parent") << withU32(nst, 28, 0xFFFFFFF0) << nestopia
                                                   << QStringLiteral("chunk CPU runs past the end of chunk NST");
    QTest::newRow("Nestopia: CPU smaller than it is") << withU32(nst, 28, 2100) << nestopia
                                                      << QStringLiteral("chunk CLK runs past the end of chunk CPU");
    QTest::newRow("Nestopia: CPU ends in a chunk header") << withU32(nst, 28, 2076) << nestopia
                                                          << QStringLiteral("a chunk header is cut short in chunk CPU");
    QTest::newRow("Nestopia: RAM past its parent") << withU32(nst, 51, 3000) << nestopia
                                                   << QStringLiteral("chunk RAM runs past the end of chunk CPU");
    QTest::newRow("Nestopia: RAM larger than it is") << withU32(nst, 51, 2050) << nestopia
                                                     << QStringLiteral("chunk RAM holds 2049 bytes, not 2048");
    QTest::newRow("Nestopia: IMG past its parent") << withU32(nst, 4866, 8432) << nestopia
                                                   << QStringLiteral("chunk IMG runs past the end of chunk NST");
    QTest::newRow("Nestopia: MPR past its parent") << withU32(nst, 4874, 8396) << nestopia
                                                   << QStringLiteral("chunk MPR runs past the end of chunk IMG");
    QTest::newRow("Nestopia: WRM past its parent") << withU32(nst, 4882, 0xFFFFFFFF) << nestopia
                                                   << QStringLiteral("chunk WRM runs past the end of chunk MPR");
    QTest::newRow("Nestopia: a chunk without an id") << withU32(nst, 32, 0) << nestopia
                                                     << QStringLiteral("a chunk without an id in chunk CPU");
    QTest::newRow("Nestopia: no RAM") << withByte(nst, 47, 'X') << nestopia << QStringLiteral("no CPU/RAM chunk");
    QTest::newRow("Nestopia: no WRM") << withByte(nst, 4878, 'X') << nestopia << QStringLiteral("no IMG/MPR/WRM chunk");
    QTest::newRow("Nestopia: two RAM chunks") << withByte(withByte(withByte(nst, 2104, 'R'), 2105, 'A'), 2106, 'M')
                                              << nestopia << QStringLiteral("two RAM chunks");
    QTest::newRow("Nestopia: unknown flag") << withByte(nst, 55, 2) << nestopia
                                            << QStringLiteral("chunk RAM has an unknown compression flag 2");
    const QByteArray workRamChunk = chunk("WRM", memoryPayload(nestopiaWorkRam(), false));
    QTest::newRow("Nestopia: empty RAM") << nestopiaData(chunk("RAM", ""), workRamChunk) << nestopia
                                         << QStringLiteral("chunk RAM is empty");
    const QByteArray stream = zlibStream(nestopiaRam(), 9);
    QTest::newRow("Nestopia: compressed RAM damaged")
        << nestopiaData(chunk("RAM", '\x01' + withByte(stream, 0, stream[0] ^ 0x01)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data is damaged");
    QTest::newRow("Nestopia: compressed RAM short")
        << nestopiaData(chunk("RAM", '\x01' + zlibStream(nestopiaRam().left(2047), 9)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data holds 2047 bytes, not the stated 2048");
    QTest::newRow("Nestopia: compressed RAM long")
        << nestopiaData(chunk("RAM", '\x01' + zlibStream(nestopiaRam() + "x", 9)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data holds more than the stated 2048 bytes");
    QTest::newRow("Nestopia: compressed RAM, no stream") << nestopiaData(chunk("RAM", "\x01"), workRamChunk) << nestopia
                                                         << QStringLiteral("chunk RAM: the compressed data ends early");
    QTest::newRow("Nestopia: compressed RAM cut short")
        << nestopiaData(chunk("RAM", '\x01' + stream.left(stream.size() - 1)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data ends early");
    QTest::newRow("Nestopia: bytes after a compressed RAM")
        << nestopiaData(chunk("RAM", '\x01' + stream + "xy"), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: 2 bytes follow the compressed data");
    // The same chunks inside RetroArch's layers.
    QTest::newRow("RetroArch: Nestopia's RAM past its parent") << withU32(plain, 67, 3000) << retroArch
                                                               << QStringLiteral("chunk RAM runs past the end of chunk CPU");
    QTest::newRow("RetroArch: Nestopia's WRM damaged, under RZIP")
        << rzipped(rastate(nestopiaData(chunk("RAM", memoryPayload(nestopiaRam(), false)),
                                        chunk("WRM", "\x01" + zlibStream(nestopiaWorkRam().left(100), 9)))))
        << retroArch << QStringLiteral("chunk WRM: the compressed data holds 100 bytes, not the stated 8192");
}

// Read or written, a state that does not hold together is refused with what is
// wrong, and the file stays as it was, with nothing beside it.
void TestMoreFormats::damagedStatesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, format);
    QFETCH(QString, why);
    SaveStateFixture state(0, QStringLiteral("damaged.state"));
    state.write(file);
    const QString message = QStringLiteral("Cannot read file %1: not a valid %2 save state (%3)").arg(state.path(), format, why);
    try {
        StatusFile(state.path()).read(field(QStringLiteral("Lives")));
        QFAIL("read a damaged state");
    } catch (const EReadError &error) {
        QCOMPARE(error.message(), message);
    }
    try {
        StatusFile pass(state.path());
        pass.checkWritable({&field(QStringLiteral("Lives"))});
        pass.write(field(QStringLiteral("Lives")), 9);
        pass.finish();
        QFAIL("wrote into a damaged state");
    } catch (const EReadError &error) {
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(state.bytes(), file);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("damaged.state")});
}

void TestMoreFormats::startsLikeAStateIsNeverReadAsNesten_data()
{
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<QString>("message");
    QTest::newRow("gzip") << QByteArray("\x1f\x8b\x08\x00", 4)
                          << QStringLiteral("not a valid Mednafen save state (the compressed data is damaged)");
    // The made-up state's bytes 8-31 read as Mednafen's and RZIP's sizes, or as a
    // RASTATE block.
    QTest::newRow("Mednafen") << QByteArray("MDFNSVST")
                              << QStringLiteral("not a valid Mednafen save state (the header gives 1522244733 bytes of "
                                                "state, the state holds 16384)");
    QTest::newRow("RetroArch, compressed")
        << QByteArray("#RZIPv\x01#")
        << QStringLiteral("not a valid RetroArch save state (a stated size of 6791181955485310848 bytes)");
    QTest::newRow("RetroArch") << QByteArray("RASTATE\x01")
                               << QStringLiteral("not a valid RetroArch save state (block ?#Ba runs past the end of the state)");
    QTest::newRow("Nestopia") << QByteArray("NST\x1a", 4)
                              << QStringLiteral("not a valid Nestopia save state (chunk NST runs past the end of the data)");
}

// A NESten-sized file that starts like another emulator's state is that
// emulator's, refused as such: never read or written at NESten's offsets.
void TestMoreFormats::startsLikeAStateIsNeverReadAsNesten()
{
    QFETCH(QByteArray, magic);
    QFETCH(QString, message);
    SaveStateFixture state;
    QByteArray bytes = state.bytes();
    bytes.replace(0, magic.size(), magic);
    state.write(bytes);
    try {
        StatusFile(state.path()).read(field(QStringLiteral("Coins")));
        QFAIL("read another emulator's state");
    } catch (const EReadError &error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot read file %1: %2").arg(state.path(), message));
    }
    try {
        StatusFile pass(state.path());
        pass.checkWritable({&field(QStringLiteral("Lives"))});
        pass.write(field(QStringLiteral("Lives")), 9);
        QFAIL("wrote into another emulator's state");
    } catch (const EReadError &) {
    }
    QCOMPARE(state.bytes(), bytes);
}

void TestMoreFormats::compressedStatesAreReplacedWhole_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("expected"); // with lives 9 and item 3 P-Wing
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<int>("mode");

    const QByteArray mednafen = withByte(withByte(gunzipped(mednafenGzip()), 386 + 0x736, 9), 6087 + 0x1D82, 8);
    const QByteArray retroArch = withByte(withByte(retroArchPlain(), 72 + 0x736, 9), 4903 + 0x1D82, 8);
    const QByteArray ramChunk = chunk("RAM", memoryPayload(withByte(nestopiaRam(), 0x736, 9), true));
    const QByteArray workRamChunk = chunk("WRM", memoryPayload(withByte(nestopiaWorkRam(), 0x1D82, 8), true));
    const QByteArray nestopia = nestopiaData(ramChunk, workRamChunk);
    for (const bool link : {false, true}) {
        const int mode = link ? 0604 : 0640;
        const char *how = link ? "through a symbolic link" : "the file itself";
        QTest::addRow("Mednafen, gzip, %s", how) << mednafenGzip() << gzipped(mednafen)
                                                 << QStringLiteral("Mednafen, compressed") << link << mode;
        QTest::addRow("RetroArch, RZIP, %s", how) << retroArchRzip() << rzipped(retroArch)
                                                  << QStringLiteral("RetroArch, compressed") << link << mode;
        QTest::addRow("RetroArch, compressed chunks, %s", how)
            << rastate(nestopiaState(true, true)) << rastate(nestopia) << QStringLiteral("RetroArch, compressed") << link
            << mode;
        QTest::addRow("Nestopia, compressed chunks, %s", how) << nestopiaState(true, true) << nestopia
                                                              << QStringLiteral("Nestopia, compressed") << link << mode;
    }
}

// Only the fields written change; the file keeps its emulator's form and its
// permissions, a link stays a link to it, and no file is left over.
void TestMoreFormats::compressedStatesAreReplacedWhole()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, expected);
    QFETCH(QString, format);
    QFETCH(bool, throughLink);
    QFETCH(int, mode);
    SaveStateFixture state(0, QStringLiteral("slot.state"));
    state.write(original);
    QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), mode_t(mode)), 0);
#ifdef Q_OS_WIN
    if (throughLink)
        QSKIP("symbolic links need a right Windows gives few users");
#endif
    QString name = state.path();
    QStringList entries = {QStringLiteral("slot.state")};
    if (throughLink) {
        name = state.dir() + QStringLiteral("/link.state");
        QVERIFY(QFile::link(QStringLiteral("slot.state"), name));
        entries.prepend(QStringLiteral("link.state"));
    }

    StatusFile pass(name);
    const std::vector<int> found = pass.checkWritable({&field(QStringLiteral("Lives")), &field(QStringLiteral("Item 3"))});
    QCOMPARE(found, (std::vector<int>{5, 2}));
    pass.write(field(QStringLiteral("Lives")), 9);
    pass.write(field(QStringLiteral("Item 3")), 8);
    pass.finish();
    QCOMPARE(pass.format(), format);

    QCOMPARE(state.bytes(), expected);
#ifdef Q_OS_UNIX // Windows' attributes: tests/windows
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(state.path()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
#endif
    if (throughLink)
        QCOMPARE(QFileInfo(name).symLinkTarget(), state.path());
    QCOMPARE(folderEntries(state.dir()), entries);
    QCOMPARE(pass.read(field(QStringLiteral("Lives"))), 9);
}

void TestMoreFormats::uncompressedStatesArePatchedInPlace_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<qint64>("coins"); // offset in the file
    QTest::addColumn<QString>("format");
    QTest::newRow("Mednafen, raw") << mednafenRaw() << qint64(6087 + 0x1DA2) << QStringLiteral("Mednafen, uncompressed");
    QTest::newRow("RetroArch, plain") << retroArchPlain() << qint64(4903 + 0x1DA2) << QStringLiteral("RetroArch, uncompressed");
    QTest::newRow("Nestopia, plain") << nestopiaPlain() << qint64(4887 + 0x1DA2) << QStringLiteral("Nestopia, uncompressed");
}

void TestMoreFormats::uncompressedStatesArePatchedInPlace()
{
    QFETCH(QByteArray, original);
    QFETCH(qint64, coins);
    QFETCH(QString, format);
    SaveStateFixture state(0, QStringLiteral("slot.state"));
    state.write(original);
    const FileLook before = LookAt(state.path());
    StatusFile pass(state.path());
    QCOMPARE(pass.checkWritable({&field(QStringLiteral("Coins"))}), std::vector<int>{42});
    pass.write(field(QStringLiteral("Coins")), 99);
    pass.finish();
    QCOMPARE(pass.format(), format);
    QCOMPARE(state.bytes(), withByte(original, coins, 99));
    QCOMPARE(LookAt(state.path()).file, before.file);
}

QTEST_GUILESS_MAIN(TestMoreFormats)
#include "tst_moreformats.moc"
