// SPDX-License-Identifier: GPL-3.0-or-later
// FCEUX, Mednafen, RetroArch (Nestopia, FCEUmm and Mesen cores), Nestopia, Mesen
// and Mesen 2 states through the format layer: the states the
// real emulators made, walked to the offsets written out here; written back in the
// emulators' own forms; and refused, with nothing written, when any layer of them
// does not hold together.
#include "FceuxStates.h"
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

// The state is 14401 bytes long: a header of 32 bytes, then the sections. The tests below patch
// the header at fixed places: the version at byte 16, the total length at 20, the preview's width
// at 24 and its height at 28. CPU/RAM starts at 386 and the work RAM at 6087, so replacing the
// fixture with another state means working out these offsets again.
QByteArray mednafenRaw()
{
    return fixture(QStringLiteral("mednafen/status-raw.mc0"));
}

// The same kind of state behind gzip. Tests that need its contents inflate this file with
// gunzipped() and do not put mednafenRaw() in its place, so nothing here relies on the two
// fixtures holding equal bytes.
QByteArray mednafenGzip()
{
    return fixture(QStringLiteral("mednafen/status.mc0"));
}

// The file as Mesen 2 wrote it, with its data compressed. Its fields are at fixed offsets: the
// format version at byte 7, the console at 11, the screen's compressed size at 31, the ROM name's
// length at 177, the compression flag at 191, the inflated and compressed sizes at 192 and 196,
// and the stream from 200.
QByteArray mesen2()
{
    return fixture(QStringLiteral("mesen2/status.mss"));
}

// Mesen 2's data, inflated; and its header, up to the compression flag.
QByteArray mesen2Data()
{
    return mesen2Parts(mesen2()).data;
}

// The header holds the flag itself as its last byte, 192 bytes in all, which is why data can be
// put straight behind it and why a header built by hand in the tests ends with '\x01'.
QByteArray mesen2Header()
{
    return mesen2Parts(mesen2()).header;
}

// A Mesen 2 state of the fixture's header and data, compressed.
QByteArray mesen2With(const QByteArray &data)
{
    // The header is copied as it stands, so whatever a test changes in the data reaches the walk
    // through a stream and sizes that match it. The refusal then comes from the values and not
    // from the layers around them.
    return mesen2File(mesen2Header(), data);
}

// The data with mapper.workRam and the empty mapper.saveRam swapped by name, as a
// board with a battery keeps them.
QByteArray mesen2BatteryData()
{
    // A value is its name, a zero byte, a 32-bit size and its bytes. The work RAM's value starts
    // at 8212, so its bytes start at 8212 + 14 + 1 + 4 = 8231, and after 8 KiB the next value
    // starts at 16423. Adding 7 skips "mapper.". Both words have four letters, so no offset moves,
    // and the 8 KiB at 8231 now go by the name mapper.saveRam.
    QByteArray data = mesen2Data();
    data.replace(8212 + 7, 4, "save");
    data.replace(16423 + 7, 4, "work");
    return data;
}

// Inflated, this is the 13328 bytes of a RASTATE: a header of 8 bytes, the MEM block's header of
// 8, its 13301 bytes of data from byte 16 with 3 bytes of padding, and the END block's header at
// 13320.
QByteArray retroArchRzip()
{
    return fixture(QStringLiteral("retroarch/status.state"));
}

// The same state without the RZIP layer. The encoding tests check that compressing this file's
// layout in the emulator's way gives the RZIP fixture back, and most RASTATE damage below is done
// to these bytes.
QByteArray retroArchPlain()
{
    return fixture(QStringLiteral("retroarch/status-plain.state"));
}

// A state of the FCEUmm core. Inside the MEM block, from byte 16, comes FCE Ultra's own header of
// 16 bytes, so the sections start at byte 32 of the inflated state.
QByteArray fceummRzip()
{
    return fixture(QStringLiteral("retroarch/fceumm.state"));
}

QByteArray fceummPlain()
{
    return fixture(QStringLiteral("retroarch/fceumm-plain.state"));
}

// A state of the Mesen core. Its MEM block holds the same parts as a .mst file, 16 bytes further
// on: the console RAM is at 645 + 16 = 661 and the work RAM at 3375 + 16 = 3391.
QByteArray mesenRzip()
{
    return fixture(QStringLiteral("retroarch/mesen.state"));
}

QByteArray mesenPlain()
{
    return fixture(QStringLiteral("retroarch/mesen-plain.state"));
}

// The parts follow a header that ends with the ROM's name, whose length is at byte 54. The offsets
// used here hold for this fixture's name of 8 bytes, and another name would move each part.
QByteArray mesen()
{
    return fixture(QStringLiteral("mesen/status.mst"));
}

// In the mapper's second block, after the work RAM: the save RAM's array (its
// size at 11567), the nametable RAM's (2 KiB), the CPU pages' offsets (from byte
// 21819, 256 × i32) and the PPU pages' (64 × i32), then the CPU pages' kinds of
// memory (from byte 23107, 256 × i32: 0 ROM, 1 save RAM, 2 work RAM).
constexpr qsizetype mesenSaveRam = 11571;
// The arrays between the two constants each have a 32-bit size before them. From 11571, 8 KiB and
// a size lead to 19767, 2 KiB and a size to 21819, 1024 bytes and a size to 22847, and 256 bytes
// and a size to 23107.
constexpr qsizetype mesenPrgTypes = 23107;

// The cartridge's RAM as a cartridge with a battery keeps it: the work RAM's
// bytes in the save RAM array, zeros in the work RAM array, and the memory map's
// pages at $6000-$7FFF on the save RAM.
QByteArray mesenWithSaveRam()
{
    // The work RAM must be copied out before it is overwritten with zeros. Both replacements put
    // in as many bytes as they take out, so the offsets stay good. The pages are 256 bytes each,
    // so 0x60 to 0x7F make up 32 pages, or 8 KiB; page 0x60 has its kind at 23107 + 384 = 23491.
    // The pages' offsets into the RAM need no change, since both arrays are 8 KiB long and keep
    // the same order of bytes.
    QByteArray state = mesen();
    state.replace(mesenSaveRam, 0x2000, state.mid(3375, 0x2000));
    state.replace(3375, 0x2000, QByteArray(0x2000, '\0'));
    for (int page = 0x60; page < 0x80; ++page)
        state = withU32(state, mesenPrgTypes + page * 4, 1);
    return state;
}

// A plain FCEUX state whose header tells the truth about payload, however broken.
QByteArray plainState(const QByteArray &payload)
{
    // The size in the header is taken from the payload given, so the check of the stated size
    // passes and the walk over sections and chunks is what has to find the damage.
    return Fceux::file(payload, false);
}

// Mednafen's older magic in place of "MDFNSVST" and the time after it.
QByteArray mednafenOldMagic()
{
    // The older magic has 16 letters where the newer one has 8, so it also covers the 8 bytes of
    // time. The version at byte 16 and the lengths after it stay as they were, and the walk finds
    // the memories at the same offsets.
    QByteArray state = mednafenRaw();
    state.replace(0, 16, "MEDNAFENSVESTATE");
    return state;
}

// The Nestopia data in the plain RetroArch fixture, as a Nestopia file.
QByteArray nestopiaPlain()
{
    // This skips the RASTATE header and the MEM block's header, 8 bytes each, and takes just the
    // size the MEM block states. The 3 bytes of padding and the END block stay out, because a byte
    // left after the NST chunk is refused.
    return retroArchPlain().mid(16, 13301);
}

// Decoded with compressed memory chunks: the memory as it is, behind the flag 1.
QByteArray nestopiaDecoded(bool compressedRam, bool compressedWorkRam)
{
    // The flag is the byte just before each memory: 55 before the RAM at 56, and 4886 before the
    // work RAM at 4887. The decoded form has the plain state's layout, lengths included, with only
    // the flags telling which chunks must be compressed again when the state is encoded.
    QByteArray decoded = nestopiaPlain();
    decoded[55] = compressedRam ? 1 : 0;
    decoded[4886] = compressedWorkRam ? 1 : 0;
    return decoded;
}

} // namespace

// Holds no state of its own: each test slot gets its input from the slot of the same name with
// _data, which Qt Test runs first and whose rows it then feeds in one by one. The first two tests
// and the tables of states use the decoders directly or build whole files, while the later tests
// go through StatusFile and look at the file left on disk. Expected files are built with the
// fixtures' helpers, so those helpers are themselves checked against the emulators' files before
// the encoding rows rely on them.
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
    void sharesOnlyTheFirstLettersIsNesten_data();
    void sharesOnlyTheFirstLettersIsNesten();
    void compressedStatesAreReplacedWhole_data();
    void compressedStatesAreReplacedWhole();
    void uncompressedStatesArePatchedInPlace_data();
    void uncompressedStatesArePatchedInPlace();
};

// The two RAM offsets count from the start of the decoded state and not of the file. The column
// inPlaceAt gives the byte of the file where the decoded state starts when the file holds it
// uncompressed, so the place of a byte in the file is the sum of both. For an uncompressed FCEUX
// state the console RAM is at 16 + 41 = 57.
void TestMoreFormats::statesAreWalked_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("consoleRam");
    QTest::addColumn<qint64>("workRam");
    QTest::addColumn<qint64>("inPlaceAt"); // -1: encoded again
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("decoded");

    // In this payload a section header takes 5 bytes and a chunk header 8. Section 1 first holds a
    // chunk of one byte at 24, then the RAM chunk's header at 33, which puts the console RAM at
    // 41.
    const QByteArray fceux = Fceux::payload();
    QTest::newRow("FCEUX, uncompressed") << Fceux::file(fceux, false) << QStringLiteral("FCEUX") << qint64(41)
                                         << qint64(4450) << qint64(16) << QStringLiteral("uncompressed") << fceux;
    QTest::newRow("FCEUX, compressed") << Fceux::file(fceux, true) << QStringLiteral("FCEUX") << qint64(41)
                                       << qint64(4450) << qint64(-1) << QStringLiteral("compressed") << fceux;
    // The movie section in front takes 23 bytes, so both memories move by 23: 41 becomes 64 and
    // 4450 becomes 4473. A decoder with fixed offsets would pass the rows above and fail this one.
    QTest::newRow("FCEUX, movie section first")
        << Fceux::file(Fceux::payload(true), true) << QStringLiteral("FCEUX") << qint64(64) << qint64(4473)
        << qint64(-1) << QStringLiteral("compressed") << Fceux::payload(true);
    // FCE Ultra's header: "FCS", a version byte, the payload's size, never compressed.
    QTest::newRow("FCEUX, old header") << "FCS\x5b" + u32(quint32(fceux.size())) + QByteArray(8, '\0') + fceux
                                       << QStringLiteral("FCEUX") << qint64(41) << qint64(4450) << qint64(16)
                                       << QStringLiteral("uncompressed") << fceux;

    // The same bytes serve as the file and as the expected decoded state, since nothing is
    // unpacked; inPlaceAt is 0 because Mednafen's header counts as part of the state.
    const QByteArray raw = mednafenRaw();
    QTest::newRow("Mednafen, gzip") << mednafenGzip() << QStringLiteral("Mednafen") << qint64(386) << qint64(6087)
                                    << qint64(-1) << QStringLiteral("compressed") << gunzipped(mednafenGzip());
    QTest::newRow("Mednafen, raw") << raw << QStringLiteral("Mednafen") << qint64(386) << qint64(6087) << qint64(0)
                                   << QStringLiteral("uncompressed") << raw;
    // Bit 31 of the length: multi-byte variables stored big-endian; RAM and WRAM
    // are bytes, the same either way.
    const QByteArray bigEndian = withU32(raw, 20, 14401u | 0x80000000u);
    // The flagged length stays in the decoded bytes just as the file has it, so the reader must
    // mask bit 31 for its own check without changing the state.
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
    // Here the extra block comes after MEM. The file has no RZIP layer, yet its form is
    // "compressed" and it cannot be patched in place, because the memories inside Nestopia's
    // chunks are. Decoding keeps the RPLY block as it is and opens up the chunks, which is why the
    // expected state is built from nestopiaDecoded().
    const QByteArray compressedChunks = rastate(nestopiaState(true, true), QByteArray("RPLY") + u32(3) + "abc" + QByteArray(5, '\0'));
    QTest::newRow("RetroArch, compressed Nestopia chunks")
        << compressedChunks << QStringLiteral("RetroArch") << qint64(72) << qint64(4903) << qint64(-1)
        << QStringLiteral("compressed") << rastate(nestopiaDecoded(true, true), QByteArray("RPLY") + u32(3) + "abc" + QByteArray(5, '\0'));
    QTest::newRow("Mesen 2") << mesen2() << QStringLiteral("Mesen 2") << qint64(2403) << qint64(8231) << qint64(-1)
                             << QStringLiteral("compressed") << mesen2Data();
    // Without compression there are no sizes after the flag, so the data starts right behind it at
    // byte 192, and that is where inPlaceAt points.
    QTest::newRow("Mesen 2, uncompressed") << mesen2Uncompressed(mesen2()) << QStringLiteral("Mesen 2") << qint64(2403)
                                           << qint64(8231) << qint64(192) << QStringLiteral("uncompressed") << mesen2Data();
    QTest::newRow("Mesen 2, save RAM of a board with a battery")
        << mesen2With(mesen2BatteryData()) << QStringLiteral("Mesen 2") << qint64(2403) << qint64(8231) << qint64(-1)
        << QStringLiteral("compressed") << mesen2BatteryData();
    // A longer ROM name and a larger screen shift the data, not what is in it.
    const QByteArray shifted = withU32(mesen2Header().left(35), 31, 146) + mesen2Header().mid(35, 142)
        + "more" + u32(14) + "status (1).nes" + '\x01';
    QTest::newRow("Mesen 2, another screen and name") << mesen2File(shifted, mesen2Data()) << QStringLiteral("Mesen 2")
                                                      << qint64(2403) << qint64(8231) << qint64(-1)
                                                      << QStringLiteral("compressed") << mesen2Data();
    // Older RetroArch: the core's data alone, which is also what Nestopia keeps.
    QTest::newRow("Nestopia, plain") << nestopiaPlain() << QStringLiteral("Nestopia") << qint64(56) << qint64(4887)
                                     << qint64(0) << QStringLiteral("uncompressed") << nestopiaPlain();
    QTest::newRow("Nestopia, compressed RAM") << nestopiaState(true, false) << QStringLiteral("Nestopia") << qint64(56)
                                              << qint64(4887) << qint64(-1) << QStringLiteral("compressed")
                                              << nestopiaDecoded(true, false);
    QTest::newRow("Nestopia, compressed work RAM") << nestopiaState(false, true) << QStringLiteral("Nestopia")
                                                   << qint64(56) << qint64(4887) << qint64(-1)
                                                   << QStringLiteral("compressed") << nestopiaDecoded(false, true);
    // RZIP around Nestopia's bare data, with no RASTATE layer between them. The outer layer
    // decides the name of the format, RetroArch, while the offsets are those of a Nestopia file:
    // 56, not 72.
    QTest::newRow("Nestopia, RZIP") << rzipped(nestopiaState(true, true)) << QStringLiteral("RetroArch") << qint64(56)
                                    << qint64(4887) << qint64(-1) << QStringLiteral("compressed")
                                    << nestopiaDecoded(true, true);
    QTest::newRow("Mednafen, older magic") << mednafenOldMagic() << QStringLiteral("Mednafen") << qint64(386)
                                           << qint64(6087) << qint64(0) << QStringLiteral("uncompressed")
                                           << mednafenOldMagic();
    // FCE Ultra's chunks, as in FCEUX's older states, and Mesen's parts, as in its
    // .mst files, inside RetroArch's blocks.
    QTest::newRow("RetroArch with FCEUmm, RZIP") << fceummRzip() << QStringLiteral("RetroArch") << qint64(109)
                                                 << qint64(5566) << qint64(-1) << QStringLiteral("compressed")
                                                 << fceummPlain();
    QTest::newRow("RetroArch with FCEUmm, plain") << fceummPlain() << QStringLiteral("RetroArch") << qint64(109)
                                                  << qint64(5566) << qint64(0) << QStringLiteral("uncompressed")
                                                  << fceummPlain();
    QTest::newRow("RetroArch with Mesen, RZIP") << mesenRzip() << QStringLiteral("RetroArch") << qint64(661)
                                                << qint64(3391) << qint64(-1) << QStringLiteral("compressed")
                                                << mesenPlain();
    QTest::newRow("RetroArch with Mesen, plain") << mesenPlain() << QStringLiteral("RetroArch") << qint64(661)
                                                 << qint64(3391) << qint64(0) << QStringLiteral("uncompressed")
                                                 << mesenPlain();
    QTest::newRow("Mesen") << mesen() << QStringLiteral("Mesen") << qint64(645) << qint64(3375) << qint64(0)
                           << QStringLiteral("uncompressed") << mesen();
    // The work RAM's expected offset moves to the save RAM's array. The array at 3375 is still
    // there and still 8 KiB long, but full of zeros, so a decoder that took it without looking at
    // the memory map would return the wrong bytes.
    QTest::newRow("Mesen, save RAM at $6000") << mesenWithSaveRam() << QStringLiteral("Mesen") << qint64(645)
                                              << qint64(mesenSaveRam) << qint64(0) << QStringLiteral("uncompressed")
                                              << mesenWithSaveRam();
    // Mesen's own state with zeros after it, as RetroArch's core hands it over.
    const QByteArray padded = mesen() + QByteArray(100, '\0');
    QTest::newRow("Mesen, zeros after its parts") << padded << QStringLiteral("Mesen") << qint64(645) << qint64(3375)
                                                  << qint64(0) << QStringLiteral("uncompressed") << padded;
}

// Picks the format from the file's first bytes, decodes the file and compares the layout, the form
// and the whole decoded state. The last two comparisons then read the memories at the offsets
// found, so an offset in the table that agrees with the decoder but points at other bytes still
// fails.
void TestMoreFormats::statesAreWalked()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, format);
    QFETCH(qint64, consoleRam);
    QFETCH(qint64, workRam);
    QFETCH(qint64, inPlaceAt);
    QFETCH(QString, form);
    QFETCH(QByteArray, decoded);
    // The memories as the emulator left them: FCEUX's fixture's whole console RAM,
    // else the cartridge's from $0200, where its zero page and stack end; all of
    // the work RAM.
    const bool fceux = format == QLatin1String("FCEUX");
    const QByteArray consoleRamEnd = fceux ? Fceux::consoleRam() : cartridgeConsoleRam();
    const QByteArray workRamBytes = fceux ? Fceux::workRam() : cartridgeWorkRam();
    QVERIFY(!decoded.isEmpty());
    // The format is chosen from at most HeadSize bytes, so a magic must be recognised within them.
    // The whole file is needed only afterwards, for decode().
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
    // The value is empty when the state has to be encoded again. It becomes -1 here to match the
    // table, which no real offset in a file can be.
    QCOMPARE(state.inPlaceAt.value_or(-1), inPlaceAt);
    QCOMPARE(state.form(), form);
    QCOMPARE(state.bytes, decoded);
    // The known bytes are compared with the end of the 2 KiB of console RAM. FCEUX's fixture gives
    // all 2048 bytes, so the comparison starts at consoleRam itself; bytes known from $0200 on are
    // 0x600 long, and it starts at consoleRam + 0x200.
    QCOMPARE(state.bytes.mid(consoleRam + 0x800 - consoleRamEnd.size(), consoleRamEnd.size()), consoleRamEnd);
    QCOMPARE(state.bytes.mid(workRam, 0x2000), workRamBytes);
}

// The lives are at 0x736 in the console RAM, so each row's offset is that of the RAM plus 0x736;
// for FCEUX it is 41 + 1846 = 1887. The offset is one in the decoded state, even where the file
// holds the state further on.
void TestMoreFormats::encodedAsTheEmulatorsDo_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("lives"); // in the decoded state
    QTest::addColumn<QByteArray>("edited"); // the file with lives 9, as the emulator would write it

    // FCEUX compresses at zlib's default level, and keeps its header's magic, size
    // and version; an uncompressed state stays so.
    const QByteArray fceux = Fceux::payload();
    QTest::newRow("FCEUX, compressed") << Fceux::file(fceux, true) << qint64(41 + 0x736)
                                       << Fceux::file(withByte(fceux, 41 + 0x736, 9), true);
    QTest::newRow("FCEUX, uncompressed") << Fceux::file(fceux, false) << qint64(41 + 0x736)
                                         << Fceux::file(withByte(fceux, 41 + 0x736, 9), false);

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
    // The chunk size of 4096 must come back from the file's own header. An encoder that used
    // RetroArch's 128 KiB for each file would write one chunk here in place of four, and the
    // unchanged state would no longer encode to the same file.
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
    // The same two checks for the fixtures of the other cores, so that the rows below can build
    // their expected files with rzipped() too.
    QCOMPARE(rzipped(fceummPlain()), fceummRzip());
    QCOMPARE(rzipped(mesenPlain()), mesenRzip());
    QTest::newRow("RetroArch with FCEUmm, RZIP") << fceummRzip() << qint64(109 + 0x736)
                                                 << rzipped(withByte(fceummPlain(), 109 + 0x736, 9));
    QTest::newRow("RetroArch with FCEUmm, plain") << fceummPlain() << qint64(109 + 0x736)
                                                  << withByte(fceummPlain(), 109 + 0x736, 9);
    QTest::newRow("RetroArch with Mesen, RZIP") << mesenRzip() << qint64(661 + 0x736)
                                                << rzipped(withByte(mesenPlain(), 661 + 0x736, 9));
    QTest::newRow("RetroArch with Mesen, plain") << mesenPlain() << qint64(661 + 0x736)
                                                 << withByte(mesenPlain(), 661 + 0x736, 9);
    QTest::newRow("Mesen") << mesen() << qint64(645 + 0x736) << withByte(mesen(), 645 + 0x736, 9);
    // Mesen 2 compresses with miniz, whose bytes zlib does not make again: its
    // state comes back as the same data, compressed by zlib at Mesen 2's level 1,
    // behind the same header.
    QTest::newRow("Mesen 2, compressed by zlib") << mesen2With(mesen2Data()) << qint64(2403 + 0x736)
                                                 << mesen2With(withByte(mesen2Data(), 2403 + 0x736, 9));
    const QByteArray uncompressed = mesen2Uncompressed(mesen2());
    // The second column counts from the start of the data, but the edit is made in the file, so
    // the expected file needs the 192 bytes of header added to its offset.
    QTest::newRow("Mesen 2, uncompressed") << uncompressed << qint64(2403 + 0x736)
                                           << withByte(uncompressed, 192 + 2403 + 0x736, 9);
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
        // Encoding the state as it was decoded comes first: a layer that is not rebuilt exactly
        // shows up here, without an edit to confuse the picture. The original file is handed to
        // encode() as well, because the decoded bytes do not hold everything that goes back, such
        // as the RZIP chunk size or Mesen 2's header.
        QCOMPARE(format.encode(file, state.bytes), file);
        // The old value is checked before the edit, so a wrong offset in the table cannot pass by
        // changing some other byte in both the state and the expected file.
        QCOMPARE(state.bytes[lives], char(5));
        QCOMPARE(format.encode(file, withByte(state.bytes, lives, 9)), edited);
    } catch (const FormatError &error) {
        QFAIL(qPrintable(error.why()));
    }
}

// Each row breaks one thing and, where it can, mends the layers around it, so that the reason
// given comes from the check the row is meant for. The text in the last column is compared letter
// by letter, with its numbers and byte offsets, so rewording a message in a decoder means changing
// it here too. An empty text is for damage that can surface in more than one place.
void TestMoreFormats::damagedStatesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("why"); // empty: any reason
    // What a state cut short adds: most likely its emulator is still writing it.
    const QString stillWriting = QStringLiteral("; the emulator may still be writing it: try again in a moment");

    // FCEUX's own states, made up here (FceuxStates.h): every layer that can lie.
    {
        const QString fceux = QStringLiteral("FCEUX");
        const QByteArray payload = Fceux::payload();
        const QByteArray plain = Fceux::file(payload, false);
        const QByteArray compressed = Fceux::file(payload, true);
        const qsizetype size = payload.size();

        // One byte short of the header's 16. The uncompressed payload's size is at byte 4 and must
        // equal the bytes that follow the header exactly, so the next rows are wrong by one in
        // either direction, and once by losing the file's last byte.
        QTest::newRow("FCEUX: header cut short") << plain.left(15) << fceux << QStringLiteral("the header is cut short");
        QTest::newRow("FCEUX: payload size too large") << withU32(plain, 4, quint32(size + 1))
                                                << fceux << QStringLiteral("the header gives %1 bytes of state, the file holds %2")
                                                       .arg(size + 1).arg(size);
        QTest::newRow("FCEUX: payload size too small") << withU32(plain, 4, quint32(size - 1))
                                                << fceux << QStringLiteral("the header gives %1 bytes of state, the file holds %2")
                                                       .arg(size - 1).arg(size);
        QTest::newRow("FCEUX: file cut short") << plain.left(plain.size() - 1)
                                        << fceux << QStringLiteral("the header gives %1 bytes of state, the file holds %2")
                                               .arg(size).arg(size - 1);
        // What follows the 16 bytes of header. Byte 12 of the header gives this length, and it is
        // checked before anything is inflated, so a size that is too large and a file that is too
        // short both end in the same kind of message.
        const qsizetype stream = compressed.size() - 16;
        QTest::newRow("FCEUX: compressed size too large")
            << withU32(compressed, 12, quint32(stream + 1))
            << fceux << QStringLiteral("the header gives %1 compressed bytes, the file holds %2").arg(stream + 1).arg(stream) + stillWriting;
        QTest::newRow("FCEUX: compressed file cut short")
            << compressed.left(compressed.size() - 1)
            << fceux << QStringLiteral("the header gives %1 compressed bytes, the file holds %2").arg(stream).arg(stream - 1) + stillWriting;
        // The stream is whole and its compressed size is right; only the size at byte 4 is wrong.
        // Too large is noticed when the stream ends, too small when there is still more to come.
        QTest::newRow("FCEUX: stream inflates to less than stated")
            << withU32(compressed, 4, quint32(size + 1))
            << fceux << QStringLiteral("the compressed data holds %1 bytes, not the stated %2").arg(size).arg(size + 1);
        QTest::newRow("FCEUX: stream inflates to more than stated")
            << withU32(compressed, 4, quint32(size - 1))
            << fceux << QStringLiteral("the compressed data holds more than the stated %1 bytes").arg(size - 1);
        // Byte 17 is the second byte of zlib's header. Its two bytes, read as one number, must be
        // a multiple of 31, so flipping a single bit is enough for zlib to refuse the stream
        // before it inflates anything.
        QTest::newRow("FCEUX: a flipped byte in the stream's header")
            << withByte(compressed, 17, compressed[17] ^ 0x01) << fceux << QStringLiteral("the compressed data is damaged");
        // zlib ends a stream with an Adler-32 checksum of the inflated data. With its last byte
        // flipped the data inflates to the right size, and the checksum alone gives the damage
        // away.
        QTest::newRow("FCEUX: a flipped byte in the stream's checksum")
            << withByte(compressed, compressed.size() - 1, compressed[compressed.size() - 1] ^ 0x01)
            << fceux << QStringLiteral("the compressed data is damaged");
        // The 5 bytes cut are the 4 of the checksum and one of the data before it. The compressed
        // size in the header is lowered to match, so the check of the sizes passes and the
        // inflating itself must notice that the stream does not end.
        QTest::newRow("FCEUX: stream cut short, sizes to match")
            << withU32(compressed.left(compressed.size() - 5), 12, quint32(stream - 5))
            << fceux << QStringLiteral("the compressed data ends early") + stillWriting;
        // 0xF0000000 is 4026531840. The size is refused as it is read from the header, so the
        // message names it and not what the stream holds.
        QTest::newRow("FCEUX: gigabytes stated") << withU32(compressed, 4, 0xF0000000u)
                                          << fceux << QStringLiteral("a stated size of 4026531840 bytes");
        // The header's size is true here, so the sizes agree and only the limit on the file is
        // left to refuse it.
        QTest::newRow("FCEUX: a file over 8 MiB") << plainState(payload + QByteArray(8 * 1024 * 1024, '\0'))
                                           << fceux << QStringLiteral("larger than 8 MiB");

        // Payloads that do not hold together, each behind a header that tells their size.
        QTest::newRow("FCEUX: section header cut short") << plainState(payload + QByteArray(3, '\x01'))
                                                  << fceux << QStringLiteral("a section header is cut short at byte %1 of the state").arg(size);
        QTest::newRow("FCEUX: section past the payload") << plainState(payload.left(size - 1))
                                                  << fceux << QStringLiteral("section 16 runs past the end of the state");
        // Chunk X (bytes 24-32) claims more than its section holds, or so much that
        // 32-bit sums would come back round to it.
        QTest::newRow("FCEUX: chunk past its section") << plainState(withU32(payload, 28, 0x800))
                                                << fceux << QStringLiteral("chunk ???? runs past the end of section 1");
        // Added to byte 32 in 32 bits, 0xFFFFFFF7 gives 23, which is before the chunk's own header
        // at 24. A walk that compared such a sum with the section's end would go backwards; this
        // one must name X as the chunk that is too long.
        QTest::newRow("FCEUX: chunk looping") << plainState(withU32(payload, 28, 0xFFFFFFF7u))
                                       << fceux << QStringLiteral("chunk X runs past the end of section 1");
        // Section 2's body is cut to 3 bytes, which leaves no room for a chunk header.
        QByteArray shortChunk = Fceux::section(1, payload.mid(5, 2084)) + Fceux::section(2, QByteArray(3, '\0'))
            + payload.mid(2115);
        QTest::newRow("FCEUX: chunk header cut short") << plainState(shortChunk)
                                                << fceux << QStringLiteral("a chunk header is cut short at byte 2094 of section 2");
        // Cut at each boundary of a section or chunk header, behind a header that
        // tells the new size: refused, whatever the walk then finds wrong first.
        for (const int cut : {1, 5, 13, 15, 33, 41, 2089, 2094, 2115, 4176, 4181, 4437, 4442, 4450, 12642, 12650})
            QTest::addRow("FCEUX: cut at byte %d", cut) << plainState(payload.left(cut)) << fceux << QString();
        // Byte 35 is the M of the id "RAM" at 33 to 35, so the chunk is called "RAN". All sizes
        // still fit, and the walk gets to its end before it finds the chunk missing.
        QTest::newRow("FCEUX: no RAM chunk") << plainState(withByte(payload, 35, 'N'))
                                      << fceux << QStringLiteral("no RAM chunk");
        // Section 1 is built anew around the shorter chunk, so its own size is right and the one
        // thing wrong is the length of the memory.
        QTest::newRow("FCEUX: RAM chunk of another size")
            << plainState(Fceux::section(1, Fceux::chunk("RAM", QByteArray(0x7FF, '\0'))) + payload.mid(2089))
            << fceux << QStringLiteral("chunk RAM holds 2047 bytes, not 2048");
        // Whole, but with no work RAM: another game's state.
        QTest::newRow("FCEUX: no WRAM chunk")
            << plainState(withByte(payload, 4442, 'X')) << fceux
            << QStringLiteral("it is a FCEUX save state of a game without work RAM, not of Super Mario Bros 3");
        // A second section 1 follows the first, and each is whole in itself. The state is refused
        // because there would be no telling which of the two RAMs to read or change.
        QTest::newRow("FCEUX: two RAM chunks") << plainState(payload.left(2089) + Fceux::section(1, Fceux::chunk("RAM", Fceux::consoleRam()))
                                                      + payload.mid(2089))
                                        << fceux << QStringLiteral("two RAM chunks");
    }

    const QString mednafen = QStringLiteral("Mednafen");
    const QByteArray raw = mednafenRaw();
    // A raw state cut or grown to size, with the total length made to match.
    const auto sized = [](const QByteArray &state) { return withU32(state, 20, quint32(state.size())); };
    QTest::newRow("Mednafen: header cut short") << raw.left(31) << mednafen << QStringLiteral("the header is cut short at byte 0 of the state");
    QTest::newRow("Mednafen: total length too large")
        << withU32(raw, 20, 14402) << mednafen << QStringLiteral("the header gives 14402 bytes of state, the state holds 14401");
    QTest::newRow("Mednafen: total length too small")
        << withU32(raw, 20, 14400) << mednafen << QStringLiteral("the header gives 14400 bytes of state, the state holds 14401");
    QTest::newRow("Mednafen: cut short") << raw.left(14400) << mednafen
                                         << QStringLiteral("the header gives 14401 bytes of state, the state holds 14400");
    // The version is at byte 16, and 0x8FF is refused as too old. The message gives it in
    // hexadecimal.
    QTest::newRow("Mednafen: version too old") << withU32(raw, 16, 0x8FF) << mednafen << QStringLiteral("an unknown version 0x8ff");
    // A preview of 100 × 100 pixels at 3 bytes each needs 30000 bytes, more than the whole state
    // has.
    QTest::newRow("Mednafen: preview past the end") << withU32(withU32(raw, 24, 100), 28, 100) << mednafen
                                                    << QStringLiteral("the preview runs past the end of the state");
    // With both sides at 0xFFFFFFFF, the product of the sides and the 3 bytes a pixel does not fit
    // into 64 bits. The size must be refused without a sum that wraps round to something small.
    QTest::newRow("Mednafen: preview of gigabytes") << withU32(withU32(raw, 24, 0xFFFFFFFF), 28, 0xFFFFFFFF) << mednafen
                                                    << QStringLiteral("the preview runs past the end of the state");
    // Whole, but with no work RAM: another game's state.
    QTest::newRow("Mednafen: cut after section CPU")
        << sized(raw.left(2434)) << mednafen
        << QStringLiteral("it is a Mednafen save state of a game without work RAM, not of Super Mario Bros 3");
    // A section header takes 36 bytes, 32 for the name and 4 for the size. The CPU section ends at
    // 2434, so a cut at 2444 leaves 10 of them, and one at 2475 in the next row leaves the whole
    // header and 5 bytes of data.
    QTest::newRow("Mednafen: cut in a section header") << sized(raw.left(2444)) << mednafen
                                                       << QStringLiteral("a section header is cut short at byte 2434 of the state");
    QTest::newRow("Mednafen: cut in a section") << sized(raw.left(2475)) << mednafen
                                                << QStringLiteral("section CPUC runs past the end of the state");
    // The size of section CPUC at byte 2466 is set to the 5 bytes that are left, so the section
    // fits the state and the fault moves down into the header of its first variable.
    QTest::newRow("Mednafen: cut in a variable header") << sized(withU32(raw.left(2475), 2466, 5)) << mednafen
                                                        << QStringLiteral("a variable header is cut short at byte 2470 of section CPUC");
    // The CPU section has 2110 bytes from 324, which ends it at 2434, exactly where the RAM ends.
    // One byte more leaves a single byte for another variable's header; one byte less, in the next
    // row, cuts the RAM.
    QTest::newRow("Mednafen: section larger than it is") << withU32(raw, 320, 2111) << mednafen
                                                         << QStringLiteral("a variable header is cut short at byte 2434 of section CPU");
    QTest::newRow("Mednafen: section smaller than it is") << withU32(raw, 320, 2109) << mednafen
                                                          << QStringLiteral("variable RAM runs past the end of section CPU");
    // 0xFFFFFFDC is 36 less than 2 to the power of 32. Added to the data's start at 324 in 32
    // bits, it gives 288, the section's own header, and a walk that used such sums would never get
    // past the section.
    QTest::newRow("Mednafen: section looping") << withU32(raw, 320, 0xFFFFFFDC) << mednafen
                                               << QStringLiteral("section CPU runs past the end of the state");
    // The RAM variable starts at 378 with the length of its name; the name follows at 379, its
    // size at 382 and the 2048 bytes at 386. One byte more than that goes past the end of the CPU
    // section.
    QTest::newRow("Mednafen: variable larger than it is") << withU32(raw, 382, 2049) << mednafen
                                                          << QStringLiteral("variable RAM runs past the end of section CPU");
    QTest::newRow("Mednafen: variable looping") << withU32(raw, 382, 0xFFFFFFFB) << mednafen
                                                << QStringLiteral("variable RAM runs past the end of section CPU");
    QTest::newRow("Mednafen: no RAM") << withByte(raw, 379, 'X') << mednafen
                                      << QStringLiteral("no CPU/RAM variable");
    // Byte 6045 is in the name of the section around the work RAM, not in the variable's own name.
    // A variable WRAM is therefore still there, but in a section of another name it does not
    // count.
    QTest::newRow("Mednafen: WRAM in another section")
        << withByte(raw, 6045, 'X') << mednafen
        << QStringLiteral("it is a Mednafen save state of a game without work RAM, not of Super Mario Bros 3");
    // Read from its lowest byte up, 0x555043 is "CPU" and a zero. It goes over the name of an
    // earlier section, at byte 132, so that the real CPU section comes as the second one.
    QTest::newRow("Mednafen: two CPU sections") << withU32(raw, 132, 0x555043) << mednafen << QStringLiteral("two CPU sections");
    // The RAM variable with its header is 1 + 3 + 4 + 2048 = 2056 bytes from 378. It is put in a
    // second time at the end of the CPU section, and both the section's size and the total length
    // grow by 2056, so nothing but the duplicate is wrong.
    QByteArray twoRams = raw.left(2434) + raw.mid(378, 2056) + raw.mid(2434);
    twoRams = sized(withU32(twoRams, 320, 2110 + 2056));
    QTest::newRow("Mednafen: two RAM variables") << twoRams << mednafen << QStringLiteral("two CPU/RAM variables");

    const QByteArray gzip = mednafenGzip();
    const qsizetype g = gzip.size();
    // A gzip file ends with 8 bytes, the CRC-32 of the data and then its length, 4 bytes each.
    // These two rows flip a bit in the first byte of the one and of the other, while the
    // compressed data stays whole.
    QTest::newRow("gzip: checksum flipped") << withByte(gzip, g - 8, gzip[g - 8] ^ 0x01) << mednafen
                                            << QStringLiteral("the gzip checksum does not match the data");
    QTest::newRow("gzip: length flipped") << withByte(gzip, g - 4, gzip[g - 4] ^ 0x01) << mednafen
                                          << QStringLiteral("the gzip length does not match the data");
    // Byte 2 of a gzip header is the compression method, and 8, deflate, is the one in use. The
    // header has 10 bytes here, so the flip at byte 10 in the next row hits the first byte of the
    // compressed data.
    QTest::newRow("gzip: method damaged") << withByte(gzip, 2, 9) << mednafen << QStringLiteral("the gzip header is damaged");
    QTest::newRow("gzip: a flipped byte in the data") << withByte(gzip, 10, gzip[10] ^ 0x40) << mednafen
                                                      << QStringLiteral("the compressed data is damaged");
    QTest::newRow("gzip: trailer cut short") << gzip.left(g - 1) << mednafen << QStringLiteral("the compressed data ends early") + stillWriting;
    QTest::newRow("gzip: no trailer") << gzip.left(g - 8) << mednafen << QStringLiteral("the compressed data ends early") + stillWriting;
    QTest::newRow("gzip: header only") << gzip.left(10) << mednafen << QStringLiteral("the compressed data ends early") + stillWriting;
    QTest::newRow("gzip: bytes after it") << gzip + QByteArray(2, '\0') << mednafen << QStringLiteral("2 bytes follow the compressed data");
    // The data inflates without fault but does not start with Mednafen's magic. Since gzip alone
    // makes the file Mednafen's by its first bytes, what is inside must be checked again after
    // inflating.
    QTest::newRow("gzip: not Mednafen's") << gzipped("FCSX and so on") << mednafen
                                          << QStringLiteral("the gzip-compressed data is not a Mednafen save state");
    QTest::newRow("gzip: a damaged state inside") << gzipped(raw.left(14400)) << mednafen
                                                  << QStringLiteral("the header gives 14401 bytes of state, the state holds 14400");
    // Nine MiB of zeros take only a few KiB when compressed, so the file itself is far below any
    // limit. The limit of 8 MiB has to apply to the data as it is inflated.
    QTest::newRow("gzip: gigabytes") << gzipped("MDFNSVST" + QByteArray(9 * 1024 * 1024, '\0')) << mednafen
                                     << QStringLiteral("the compressed data holds more than 8388608 bytes");

    const QString retroArch = QStringLiteral("RetroArch");
    const QByteArray rzip = retroArchRzip();
    // The RZIP header takes 20 bytes: the version is at byte 6, the chunk size at 8 and the total
    // size, 64 bits wide, at 12. The first chunk's own size is at 20 and its stream starts at 24.
    QTest::newRow("RZIP: header cut short") << rzip.left(19) << retroArch << QStringLiteral("the RZIP header is cut short at byte 0 of the file");
    QTest::newRow("RZIP: another version") << withByte(rzip, 6, 2) << retroArch << QStringLiteral("an unknown RZIP version 2");
    QTest::newRow("RZIP: chunk size 0") << withU32(rzip, 8, 0) << retroArch << QStringLiteral("an RZIP chunk size of 0");
    QTest::newRow("RZIP: total size 0") << withU32(rzip, 12, 0) << retroArch << QStringLiteral("a stated size of 0 bytes");
    // This sets the upper half of the 64-bit total size to 1, which gives 4294967296 + 13328 =
    // 4294980624. A reader that took just the lower half would see the right size and accept the
    // file.
    QTest::newRow("RZIP: gigabytes stated") << withU32(rzip, 16, 1) << retroArch
                                            << QStringLiteral("a stated size of 4294980624 bytes");
    // A chunk is expected to hold the chunk size or, if that is less, what is left of the total.
    // With a single chunk the total decides, so a total that is wrong by one shows up as a chunk
    // that is too short or too long.
    QTest::newRow("RZIP: total size too large") << withU32(rzip, 12, 13329) << retroArch
                                                << QStringLiteral("RZIP chunk 1: the compressed data holds 13328 bytes, not the stated 13329");
    QTest::newRow("RZIP: total size too small") << withU32(rzip, 12, 13327) << retroArch
                                                << QStringLiteral("RZIP chunk 1: the compressed data holds more than the stated 13327 bytes");
    // With a chunk size of 4096 the first chunk may inflate to no more than that, but it holds the
    // whole state of 13328 bytes.
    QTest::newRow("RZIP: chunk size too small") << withU32(rzip, 8, 4096) << retroArch
                                                << QStringLiteral("RZIP chunk 1: the compressed data holds more than the stated 4096 bytes");
    // The chunk's stream has 3342 bytes. One more goes past the end of the file; one less, in the
    // row for the smaller chunk, leaves zlib without the end of its checksum.
    QTest::newRow("RZIP: chunk larger than it is") << withU32(rzip, 20, 3343) << retroArch
                                                   << QStringLiteral("RZIP chunk 1 runs past the end of the file") + stillWriting;
    // 0xFFFFFFFC is minus 4 in 32 bits, and 24 - 4 = 20 is the chunk's own header, so a sum that
    // wraps would read the same chunk for ever.
    QTest::newRow("RZIP: chunk looping") << withU32(rzip, 20, 0xFFFFFFFC) << retroArch
                                         << QStringLiteral("RZIP chunk 1 runs past the end of the file") + stillWriting;
    QTest::newRow("RZIP: chunk smaller than it is") << withU32(rzip, 20, 3341) << retroArch
                                                    << QStringLiteral("RZIP chunk 1: the compressed data ends early") + stillWriting;
    QTest::newRow("RZIP: empty chunk") << withU32(rzip, 20, 0) << retroArch << QStringLiteral("RZIP chunk 1 is empty");
    QTest::newRow("RZIP: cut in a chunk header") << rzip.left(22) << retroArch
                                                 << QStringLiteral("the header of RZIP chunk 1 is cut short at byte 20 of the file") + stillWriting;
    QTest::newRow("RZIP: cut in a chunk") << rzip.left(rzip.size() - 1) << retroArch
                                          << QStringLiteral("RZIP chunk 1 runs past the end of the file") + stillWriting;
    QTest::newRow("RZIP: bytes after the last chunk") << rzip + u32(0) << retroArch
                                                      << QStringLiteral("4 bytes follow the last RZIP chunk");
    QTest::newRow("RZIP: a flipped byte in the stream") << withByte(rzip, 24, rzip[24] ^ 0x01) << retroArch
                                                        << QStringLiteral("RZIP chunk 1: the compressed data is damaged");
    QTest::newRow("RZIP: a flipped byte in the checksum")
        << withByte(rzip, rzip.size() - 1, rzip[rzip.size() - 1] ^ 0x01) << retroArch
        << QStringLiteral("RZIP chunk 1: the compressed data is damaged");
    const QByteArray plain = retroArchPlain();
    // The second chunk holds 4095 bytes and the rest is cut up again from there: 4096 + 4095 +
    // 4096 + 1041 = 13328. The total is right and each stream is whole, so the refusal rests on
    // the rule that a chunk before the last one must be full.
    const QByteArray unevenChunks = rzipHeader(4096, 13328) + rzipChunks(plain.left(4096), 4096)
        + rzipChunks(plain.mid(4096, 4095), 4096) + rzipChunks(plain.mid(8191), 4096);
    QTest::newRow("RZIP: a chunk short of the chunk size")
        << unevenChunks << retroArch << QStringLiteral("RZIP chunk 2: the compressed data holds 4095 bytes, not the stated 4096");
    const QByteArray fourChunks = rzipped(plain, 4096);
    // The last chunk is its 4 bytes of size and the stream of the 1040 bytes from 12288 on. That
    // stream is compressed once more, at level 6, just to learn its length, so the cut falls
    // exactly between two chunks.
    QTest::newRow("RZIP: the last chunk missing") << fourChunks.left(fourChunks.size() - 4 - zlibStream(plain.mid(12288), 6).size())
                                                  << retroArch << QStringLiteral("the header of RZIP chunk 4 is cut short at byte 5688 of the file") + stillWriting;
    // The RZIP layer is whole and only its contents are unknown. The data inside may be a RASTATE
    // or a core's bare data, so the message speaks of the core and not of a damaged file.
    QTest::newRow("RZIP: not a state") << rzipped("hello") << retroArch
                                       << QStringLiteral("the RZIP-compressed state holds the data of a core that "
                                                         "Quillborne does not serve; it serves FCEUmm, Nestopia and Mesen");

    QTest::newRow("RASTATE: header cut short") << QByteArray("RASTATE") << retroArch
                                               << QStringLiteral("the RASTATE header is cut short at byte 0 of the state");
    QTest::newRow("RASTATE: another version") << withByte(plain, 7, 2) << retroArch << QStringLiteral("an unknown RASTATE version 2");
    // The MEM block's size is at byte 12 and its data starts at 16. A size of 13320 would end it
    // at 13336, past the state's 13328 bytes.
    QTest::newRow("RASTATE: MEM past the end") << withU32(plain, 12, 13320) << retroArch
                                               << QStringLiteral("block MEM runs past the end of the state");
    // 0xFFFFFFF8 is minus 8 in 32 bits, and 16 - 8 leads back to the MEM block's own header at
    // byte 8.
    QTest::newRow("RASTATE: MEM looping") << withU32(plain, 12, 0xFFFFFFF8) << retroArch
                                          << QStringLiteral("block MEM runs past the end of the state");
    // Sizes of 13302 and of 13300 both round up to the same padded end at 13320, where the END
    // block is. RetroArch's layer therefore holds together in this row and the next, and it is
    // Nestopia's walk that finds the one byte too many or too few.
    QTest::newRow("RASTATE: MEM larger than its data") << withU32(plain, 12, 13302) << retroArch
                                                       << QStringLiteral("1 byte follows chunk NST");
    QTest::newRow("RASTATE: MEM smaller than its data") << withU32(plain, 12, 13300) << retroArch
                                                        << QStringLiteral("chunk NST runs past the end of the data");
    // The state is cut just before its END block, so the MEM block is whole with its padding. The
    // file is refused all the same, as END is needed to show that the state is complete.
    QTest::newRow("RASTATE: no END") << plain.left(13320) << retroArch << QStringLiteral("no END block");
    QTest::newRow("RASTATE: cut in END") << plain.left(13324) << retroArch
                                         << QStringLiteral("a block header is cut short at byte 13320 of the state");
    QTest::newRow("RASTATE: bytes after END") << plain + QByteArray(8, '\0') << retroArch
                                              << QStringLiteral("8 bytes follow the END block");
    QTest::newRow("RASTATE: END past the end") << withU32(plain, 13324, 1) << retroArch
                                               << QStringLiteral("block END runs past the end of the state");
    QTest::newRow("RASTATE: no MEM") << withByte(plain, 8, 'X') << retroArch << QStringLiteral("no MEM block");
    // Bytes 8 to 13320 are the MEM block with its header and padding, so the copy is put in at a
    // multiple of 8 and the walk meets two whole blocks.
    QTest::newRow("RASTATE: two MEM") << plain.left(13320) + plain.mid(8, 13312) + plain.mid(13320) << retroArch
                                      << QStringLiteral("two MEM blocks");
    // Byte 16 is the first one of the core's data. The cores are told apart by how their data
    // starts, so with this letter changed none of the known ones fits.
    QTest::newRow("RASTATE: another core's data") << withByte(plain, 16, 'X') << retroArch
                                                  << QStringLiteral("RetroArch's MEM block holds the data of a core that "
                                                                    "Quillborne does not serve; it serves FCEUmm, Nestopia and Mesen");

    // Nestopia's chunks, in a Nestopia file (bytes as in the plain fixture, less 16).
    const QString nestopia = QStringLiteral("Nestopia");
    const QByteArray nst = nestopiaPlain();
    QTest::newRow("Nestopia: header cut short") << nst.left(7) << nestopia << QStringLiteral("the NST chunk's header is cut short at byte 0 of the data");
    // A chunk has a header of 8 bytes, its id and its size. NST must cover the data exactly: 8 +
    // 13293 = 13301, and one more or one less is refused.
    QTest::newRow("Nestopia: NST larger than the data") << withU32(nst, 4, 13294) << nestopia
                                                        << QStringLiteral("chunk NST runs past the end of the data");
    QTest::newRow("Nestopia: NST smaller than the data") << withU32(nst, 4, 13292) << nestopia
                                                         << QStringLiteral("1 byte follows chunk NST");
    QTest::newRow("Nestopia: cut short") << nst.left(13300) << nestopia << QStringLiteral("chunk NST runs past the end of the data");
    // The CPU chunk's size is at byte 28 and its contents start at 32. Its claim of nearly 4 GiB
    // must be compared with the room left in NST, since added to 32 in 32 bits it would come out
    // as 16.
    QTest::newRow("Nestopia: CPU past its parent") << withU32(nst, 28, 0xFFFFFFF0) << nestopia
                                                   << QStringLiteral("chunk CPU runs past the end of chunk NST");
    QTest::newRow("Nestopia: CPU smaller than it is") << withU32(nst, 28, 2100) << nestopia
                                                      << QStringLiteral("chunk CLK runs past the end of chunk CPU");
    // A size of 2076 ends the CPU chunk at 32 + 2076 = 2108, 4 bytes after the RAM chunk's end at
    // 2104. That is half of a chunk header.
    QTest::newRow("Nestopia: CPU ends in a chunk header") << withU32(nst, 28, 2076) << nestopia
                                                          << QStringLiteral("a chunk header is cut short at byte 2104 of chunk CPU");
    QTest::newRow("Nestopia: RAM past its parent") << withU32(nst, 51, 3000) << nestopia
                                                   << QStringLiteral("chunk RAM runs past the end of chunk CPU");
    // The size counts the compression flag as well, so the right one is 2049. With 2050 the chunk
    // still fits into CPU, and the message leaves the flag out: 2049 bytes of memory, not 2048.
    QTest::newRow("Nestopia: RAM larger than it is") << withU32(nst, 51, 2050) << nestopia
                                                     << QStringLiteral("chunk CPU/RAM holds 2049 bytes, not 2048");
    // The data's last chunks lie one inside the other, WRM in MPR in IMG, with their sizes at
    // 4882, 4874 and 4866. IMG's contents start at 4870, and 4870 + 8432 = 13302 is one byte past
    // NST. Each of the three rows must name the chunk and its own parent.
    QTest::newRow("Nestopia: IMG past its parent") << withU32(nst, 4866, 8432) << nestopia
                                                   << QStringLiteral("chunk IMG runs past the end of chunk NST");
    QTest::newRow("Nestopia: MPR past its parent") << withU32(nst, 4874, 8396) << nestopia
                                                   << QStringLiteral("chunk MPR runs past the end of chunk IMG");
    QTest::newRow("Nestopia: WRM past its parent") << withU32(nst, 4882, 0xFFFFFFFF) << nestopia
                                                   << QStringLiteral("chunk WRM runs past the end of chunk MPR");
    QTest::newRow("Nestopia: a chunk without an id") << withU32(nst, 32, 0) << nestopia
                                                     << QStringLiteral("a chunk without an id in chunk CPU");
    QTest::newRow("Nestopia: no RAM") << withByte(nst, 47, 'X') << nestopia << QStringLiteral("no CPU/RAM chunk");
    QTest::newRow("Nestopia: no WRM")
        << withByte(nst, 4878, 'X') << nestopia
        << QStringLiteral("it is a Nestopia save state of a game without work RAM, not of Super Mario Bros 3");
    // The three letters go over the id of the chunk that follows the RAM. The second RAM is
    // refused as it is met, whatever its size.
    QTest::newRow("Nestopia: two RAM chunks") << withByte(withByte(withByte(nst, 2104, 'R'), 2105, 'A'), 2106, 'M')
                                              << nestopia << QStringLiteral("two CPU/RAM chunks");
    QTest::newRow("Nestopia: unknown flag") << withByte(nst, 55, 2) << nestopia
                                            << QStringLiteral("chunk RAM has an unknown compression flag 2");
    const QByteArray workRamChunk = chunk("WRM", memoryPayload(nestopiaWorkRam(), false));
    // From here on the chunks are built by helpers, so the sizes of RAM, CPU and NST are right and
    // only what is in the chunk is wrong. A RAM chunk with no bytes lacks even its flag.
    QTest::newRow("Nestopia: empty RAM") << nestopiaData(chunk("RAM", ""), workRamChunk) << nestopia
                                         << QStringLiteral("chunk RAM is empty");
    const QByteArray stream = zlibStream(nestopiaRam(), 9);
    QTest::newRow("Nestopia: compressed RAM damaged")
        << nestopiaData(chunk("RAM", '\x01' + withByte(stream, 0, stream[0] ^ 0x01)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data is damaged");
    // These streams are whole, with good checksums, but hold one byte too few or too many. There
    // is no stated size in the chunk; the 2048 in the message is the size of the console's RAM.
    QTest::newRow("Nestopia: compressed RAM short")
        << nestopiaData(chunk("RAM", '\x01' + zlibStream(nestopiaRam().left(2047), 9)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data holds 2047 bytes, not the stated 2048");
    QTest::newRow("Nestopia: compressed RAM long")
        << nestopiaData(chunk("RAM", '\x01' + zlibStream(nestopiaRam() + "x", 9)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data holds more than the stated 2048 bytes");
    // The chunk holds the flag 1 and nothing after it, so the inflating starts with no input. That
    // counts as data that ends early, like the stream in the next row, which lacks the last byte
    // of its checksum.
    QTest::newRow("Nestopia: compressed RAM, no stream") << nestopiaData(chunk("RAM", "\x01"), workRamChunk) << nestopia
                                                         << QStringLiteral("chunk RAM: the compressed data ends early") + stillWriting;
    QTest::newRow("Nestopia: compressed RAM cut short")
        << nestopiaData(chunk("RAM", '\x01' + stream.left(stream.size() - 1)), workRamChunk) << nestopia
        << QStringLiteral("chunk RAM: the compressed data ends early") + stillWriting;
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

    // FCE Ultra's chunks inside RetroArch's layers, read by FCEUX's walk.
    const QByteArray fceumm = fceummPlain();
    // The data from byte 16 is a header of 16 bytes and 13821 bytes of sections, 13837 in all.
    // Taking one byte from the MEM block leaves its padded end where it was, so the mismatch shows
    // in FCE Ultra's header. The next row changes that header's own size, at byte 20.
    QTest::newRow("RetroArch with FCEUmm: MEM smaller than its data") << withU32(fceumm, 12, 13836) << retroArch
        << QStringLiteral("the header gives 13821 bytes of state, the file holds 13820");
    QTest::newRow("RetroArch with FCEUmm: FCE Ultra's size lying") << withU32(fceumm, 20, 13822) << retroArch
        << QStringLiteral("the header gives 13822 bytes of state, the file holds 13821");
    // Section 1 holds 2120 bytes from byte 5 of the payload and so ends at 2125. One more byte
    // leaves a single one there, too few for a chunk header.
    QTest::newRow("RetroArch with FCEUmm: section 1 lying") << withU32(fceumm, 33, 2121) << retroArch
        << QStringLiteral("a chunk header is cut short at byte 2125 of section 1");
    QTest::newRow("RetroArch with FCEUmm: chunk RAM lying") << withU32(fceumm, 105, 0x801) << retroArch
        << QStringLiteral("chunk RAM runs past the end of section 1");
    QTest::newRow("RetroArch with FCEUmm: chunk WRAM lying") << withU32(fceumm, 5562, 0x1FFF) << retroArch
        << QStringLiteral("chunk WRAM holds 8191 bytes, not 8192");
    // Byte 40 lies within the compressed data. A flipped bit there may stop zlib at once or only
    // spoil the size or the checksum later, so the row leaves the reason open.
    QTest::newRow("RetroArch with FCEUmm: a flipped byte in the RZIP stream")
        << withByte(fceummRzip(), 40, fceummRzip()[40] ^ 0x01) << retroArch << QString();
    QTest::newRow("RetroArch with Mesen: a flipped byte in the RZIP stream")
        << withByte(mesenRzip(), 40, mesenRzip()[40] ^ 0x01) << retroArch << QString();
    // The APU part has 459 bytes from 2697 and ends at 3156. With 460 it takes in the first byte
    // of the next part, one byte where a block's header should be. The offset in the message
    // counts within Mesen's data, without the 16 bytes before it.
    QTest::newRow("RetroArch with Mesen: a part lying") << withU32(mesenPlain(), 16 + 2693, 460) << retroArch
        << QStringLiteral("the header of block 2 of part APU is cut short at byte 3156 of part APU");
    // The byte right after the last part is set to 1, where RetroArch's core leaves zeros. The
    // message counts the whole rest of the block, 26501 bytes, not just the one that is not zero.
    QTest::newRow("RetroArch with Mesen: bytes after its parts") << withByte(mesenPlain(), 16 + 25723, 1) << retroArch
        << QStringLiteral("26501 bytes follow part HD audio");

    // Mesen's own states: every size lying, cut at every boundary, versions unknown.
    const QString mesenName = QStringLiteral("Mesen");
    const QByteArray mst = mesen();
    QTest::newRow("Mesen: header cut short") << mst.left(10) << mesenName
                                             << QStringLiteral("the header is cut short at byte 0 of the data");
    // The emulator's version is at byte 3 and the format's at 7. Either one being unknown is
    // enough for a refusal, since the layout of the parts depends on them.
    QTest::newRow("Mesen: another format version") << withU32(mst, 7, 12) << mesenName
                                                   << QStringLiteral("an unknown format version 12");
    QTest::newRow("Mesen: Mesen 2's version") << withU32(mst, 3, 0x020101) << mesenName
                                              << QStringLiteral("an unknown emulator version 2.1.1");
    QTest::newRow("Mesen: the ROM's name past the end") << withU32(mst, 54, 0xFFFFFFF0) << mesenName
                                                        << QStringLiteral("the ROM's name runs past the end of the data");
    // The name has 8 bytes from 58. One less or one more shifts all that follows by a byte, so the
    // first part's size is read from the wrong place, and what is noticed first depends on the
    // bytes found there.
    QTest::newRow("Mesen: the ROM's name shorter than it is") << withU32(mst, 54, 7) << mesenName << QString();
    QTest::newRow("Mesen: the ROM's name longer than it is") << withU32(mst, 54, 9) << mesenName << QString();
    const char *parts[] = {"CPU", "PPU", "memory manager", "APU", "control manager", "mapper", "HD audio"};
    // The places of the parts' sizes, in the order of the names above; the two lists must be kept
    // in step. The contents start 4 bytes later and each part ends where the next one's size
    // begins, so the memory manager has 2693 - 629 - 4 = 2060 bytes.
    const int partAt[] = {66, 128, 629, 2693, 3156, 3342, 25719};
    for (int i = 0; i < 7; ++i) {
        const quint32 size = qFromLittleEndian<quint32>(mst.constData() + partAt[i]);
        QTest::addRow("Mesen: part %s larger than it is", parts[i]) << withU32(mst, partAt[i], size + 1) << mesenName << QString();
        // A size of 0 has nothing below it: 0 - 1 would wrap to 0xFFFFFFFF and test a size that is
        // too large in place of one that is too small.
        if (size > 0)
            QTest::addRow("Mesen: part %s smaller than it is", parts[i]) << withU32(mst, partAt[i], size - 1) << mesenName << QString();
        // 0xFFFFFFFC is minus 4 in 32 bits and would lead from the part's contents back to its own
        // size, so a walk with such sums would read the same part again and again.
        QTest::addRow("Mesen: part %s looping", parts[i]) << withU32(mst, partAt[i], 0xFFFFFFFC) << mesenName << QString();
    }
    // A block gives its size twice, at 633 for itself and at 637 for the array in it. Both say
    // 2052, the 2048 bytes of RAM and the 4 of the array's size at 641. This row changes the first
    // one; the next changes both, so that they agree and only the part's end is left to refuse
    // them.
    QTest::newRow("Mesen: a block and its array disagree") << withU32(mst, 633, 2053) << mesenName
        << QStringLiteral("block 1 of part memory manager gives 2053 bytes and its array 2052");
    QTest::newRow("Mesen: a block past its part") << withU32(withU32(mst, 633, 2053), 637, 2053) << mesenName
        << QStringLiteral("block 1 of part memory manager runs past the end of part memory manager");
    QTest::newRow("Mesen: the RAM array past its block") << withU32(mst, 641, 0x801) << mesenName
        << QStringLiteral("array internal RAM runs past the end of block 1 of part memory manager");
    QTest::newRow("Mesen: the RAM array short") << withU32(mst, 641, 0x7FF) << mesenName
        << QStringLiteral("array internal RAM holds 2047 bytes, not 2048");
    // The work RAM's size is at 3371. One byte less moves the arrays after it by a byte, so the
    // reason may come from any of them and is left open. The next row's size is so large that the
    // array itself is named.
    QTest::newRow("Mesen: the work RAM array lying") << withU32(mst, 3371, 0x1FFF) << mesenName << QString();
    QTest::newRow("Mesen: the work RAM array past its block") << withU32(mst, 3371, 0x7FFFFFFF) << mesenName
        << QStringLiteral("array work RAM runs past the end of block 2 of part mapper");
    // The map's kind of memory at $6000 (page 0x60): ROM.
    const qsizetype types = mesenPrgTypes;
    // Each of the next three rows changes a single page of the 32 at $6000-$7FFF. That is enough,
    // because the 8 KiB must come from one kind of RAM, in order and without a gap, for the work
    // RAM to have one offset in the state.
    QTest::newRow("Mesen: ROM at $6000") << withU32(mst, types + 0x60 * 4, 0) << mesenName
        << QStringLiteral("the mapper puts no 8 KiB of its RAM at $6000");
    QTest::newRow("Mesen: save RAM at $6000, work RAM after it") << withU32(mst, types + 0x60 * 4, 1) << mesenName
        << QStringLiteral("the mapper puts no 8 KiB of its RAM at $6000");
    // Page 0x60 must point at the start of the RAM. With the offset 0x100 it shows the second page
    // of 256 bytes, so $6000 would no longer be the array's first byte.
    QTest::newRow("Mesen: $6000 mapped to the RAM's second page") << withU32(mst, 21819 + 0x60 * 4, 0x100) << mesenName
        << QStringLiteral("the mapper puts no 8 KiB of its RAM at $6000");
    QTest::newRow("Mesen: bytes after its parts") << mst + "x" << mesenName << QStringLiteral("1 byte follows part HD audio");
    // The cuts fall in and around the header, the name, the parts' sizes, the two memories and
    // their arrays. Nothing in the file states its whole length, so it is the walk that must
    // notice each of them.
    for (const int cut : {3, 7, 11, 54, 58, 66, 70, 124, 128, 629, 633, 641, 645, 2693, 3156, 3342, 3346, 3355, 3363,
                          3371, 3375, 11567, 25719, 25722})
        QTest::addRow("Mesen: cut at byte %d", cut) << mst.left(cut) << mesenName << QString();

    // Mesen 2: the header (offsets as in MoreStates.h), then the values.
    const QString mesen2Name = QStringLiteral("Mesen 2");
    const QByteArray mss = mesen2();
    const qsizetype m = mss.size();
    // The header has 15 bytes, up to and with the console at byte 11; the screen's header takes
    // the next 20. These two cuts each leave one byte missing.
    QTest::newRow("Mesen 2: header cut short") << mss.left(14) << mesen2Name << QStringLiteral("the header is cut short at byte 0 of the file");
    QTest::newRow("Mesen 2: cut in the screen's sizes") << mss.left(34) << mesen2Name
                                                        << QStringLiteral("the screen's header is cut short at byte 15 of the file");
    QTest::newRow("Mesen 2: format version 3") << withU32(mss, 7, 3) << mesen2Name << QStringLiteral("an unknown format version 3");
    QTest::newRow("Mesen 2: format version 5") << withU32(mss, 7, 5) << mesen2Name << QStringLiteral("an unknown format version 5");
    // The same magic starts the states of Mesen 2's other consoles. They are refused by the number
    // at byte 11 before any value is looked for, and a console without a known name is given by
    // its number.
    QTest::newRow("Mesen 2: the SNES") << withU32(mss, 11, 0) << mesen2Name << QStringLiteral("a state of the SNES, not of the NES");
    QTest::newRow("Mesen 2: the Game Boy") << withU32(mss, 11, 1) << mesen2Name
                                           << QStringLiteral("a state of the Game Boy, not of the NES");
    QTest::newRow("Mesen 2: an unknown console") << withU32(mss, 11, 7) << mesen2Name
                                                 << QStringLiteral("a state of console 7, not of the NES");
    QTest::newRow("Mesen 2: screen past the end") << withU32(mss, 31, quint32(m)) << mesen2Name
                                                  << QStringLiteral("the screen runs past the end of the file");
    QTest::newRow("Mesen 2: screen of gigabytes") << withU32(mss, 31, 0xFFFFFFFF) << mesen2Name
                                                  << QStringLiteral("a screen of 4294967295 compressed bytes");
    // With a size that is one too large, the name's length is read from byte 178 on and takes the
    // name's first letter as its highest byte. The length comes out at more than a gigabyte.
    QTest::newRow("Mesen 2: screen larger than it is") << withU32(mss, 31, 143) << mesen2Name
                                                       << QStringLiteral("the ROM name runs past the end of the file");
    // With a size that is one too small, the length is read from byte 176: the screen's last byte,
    // then 10, 0 and 0. That gives 2560 plus that last byte, so the name ends inside the
    // compressed stream, and the flag 112 is just a byte of it.
    QTest::newRow("Mesen 2: screen smaller than it is") << withU32(mss, 31, 141) << mesen2Name
                                                        << QStringLiteral("an unknown compression flag 112");
    QTest::newRow("Mesen 2: cut in the screen") << mss.left(100) << mesen2Name << QStringLiteral("the screen runs past the end of the file");
    QTest::newRow("Mesen 2: cut after the screen") << mss.left(177) << mesen2Name
                                                   << QStringLiteral("the ROM name's length is cut short at byte 177 of the file");
    // The name has 10 letters from 181 and the flag follows at 191. With 11, the flag is read at
    // 192, the lowest byte of the size 23277, which is 90 × 256 + 237. With 9, in the next row, it
    // is the name's last letter, an "s", or 115.
    QTest::newRow("Mesen 2: name larger than it is") << withU32(mss, 177, 11) << mesen2Name
                                                     << QStringLiteral("an unknown compression flag 237");
    QTest::newRow("Mesen 2: name smaller than it is") << withU32(mss, 177, 9) << mesen2Name
                                                      << QStringLiteral("an unknown compression flag 115");
    QTest::newRow("Mesen 2: name past the end") << withU32(mss, 177, 0xFFFFFFF0) << mesen2Name
                                                << QStringLiteral("the ROM name runs past the end of the file");
    QTest::newRow("Mesen 2: cut after the name") << mss.left(191) << mesen2Name
                                                 << QStringLiteral("the console's data is cut short at byte 191 of the file");
    QTest::newRow("Mesen 2: unknown compression flag") << withByte(mss, 191, 2) << mesen2Name
                                                       << QStringLiteral("an unknown compression flag 2");
    // Seven of the 8 bytes that give the two sizes are left. In the next row both sizes are there
    // and no byte of the stream.
    QTest::newRow("Mesen 2: cut in the data's sizes") << mss.left(199) << mesen2Name
                                                      << QStringLiteral("the console's data header is cut short at byte 192 of the file");
    QTest::newRow("Mesen 2: cut before the stream") << mss.left(200) << mesen2Name
                                                    << QStringLiteral("the header gives 10518 compressed bytes, the file holds 0") + stillWriting;
    QTest::newRow("Mesen 2: cut in the stream") << mss.left(m - 1) << mesen2Name
                                                << QStringLiteral("the header gives 10518 compressed bytes, the file holds 10517") + stillWriting;
    // The compressed size must match the rest of the file exactly. Too few bytes may mean that the
    // file is still being written; too many cannot, so this message has no advice to try again.
    QTest::newRow("Mesen 2: bytes after the stream") << mss + "x" << mesen2Name
                                                     << QStringLiteral("the header gives 10518 compressed bytes, the file holds 10519");
    QTest::newRow("Mesen 2: compressed size too large") << withU32(mss, 196, 10519) << mesen2Name
                                                        << QStringLiteral("the header gives 10519 compressed bytes, the file holds 10518") + stillWriting;
    // The compressed size is right in these rows, so the stream is inflated and its real length is
    // held against the stated one, as for FCEUX.
    QTest::newRow("Mesen 2: size too large") << withU32(mss, 192, 23278) << mesen2Name
                                             << QStringLiteral("the compressed data holds 23277 bytes, not the stated 23278");
    QTest::newRow("Mesen 2: size too small") << withU32(mss, 192, 23276) << mesen2Name
                                             << QStringLiteral("the compressed data holds more than the stated 23276 bytes");
    QTest::newRow("Mesen 2: size of gigabytes") << withU32(mss, 192, 0xFFFFFFFF) << mesen2Name
                                                << QStringLiteral("a stated size of 4294967295 bytes");
    QTest::newRow("Mesen 2: a flipped byte in the stream") << withByte(mss, 300, mss[300] ^ 0x10) << mesen2Name
                                                           << QStringLiteral("the compressed data is damaged");
    QTest::newRow("Mesen 2: a flipped byte in the checksum") << withByte(mss, m - 1, mss[m - 1] ^ 0x01) << mesen2Name
                                                             << QStringLiteral("the compressed data is damaged");
    const QByteArray data = mesen2Data();
    // From here the damage is in the values, compressed again behind the good header. The console
    // RAM's value has its name at 2373, a zero byte after its 25 letters, its size at 2399 and its
    // bytes at 2403. The three cuts fall into the name, the size and the bytes.
    QTest::newRow("Mesen 2: cut in a name") << mesen2With(data.left(2390)) << mesen2Name
                                            << QStringLiteral("a value's name is cut short at byte 2373 of the state");
    QTest::newRow("Mesen 2: cut in a size") << mesen2With(data.left(2400)) << mesen2Name
                                            << QStringLiteral("the size of value memoryManager.internalRam is cut short at byte 2399 of the state");
    QTest::newRow("Mesen 2: cut in a value") << mesen2With(data.left(2403 + 0x7FF)) << mesen2Name
                                             << QStringLiteral("value memoryManager.internalRam runs past the end of the state");
    // A size that is wrong by one still leaves the value inside the state, so it is the RAM's own
    // length that refuses it, and not a strange name found after it.
    QTest::newRow("Mesen 2: value larger than it is") << mesen2With(withU32(data, 2399, 0x801)) << mesen2Name
                                                      << QStringLiteral("value memoryManager.internalRam holds 2049 bytes, not 2048");
    QTest::newRow("Mesen 2: value smaller than it is") << mesen2With(withU32(data, 2399, 0x7FF)) << mesen2Name
                                                       << QStringLiteral("value memoryManager.internalRam holds 2047 bytes, not 2048");
    QTest::newRow("Mesen 2: value looping") << mesen2With(withU32(data, 2399, 0xFFFFFFFB)) << mesen2Name
                                            << QStringLiteral("value memoryManager.internalRam runs past the end of the state");
    // The extra value is whole but for its empty name, and it stands at the end of the data, at
    // 23277. The two memories have been found by then, so the walk must go on to the end and not
    // stop once it has them.
    QTest::newRow("Mesen 2: a value without a name") << mesen2With(data + mesen2Value("", "x")) << mesen2Name
                                                     << QStringLiteral("a value without a name at byte 23277 of the state");
    // Names may not hold a space, and the message gives the name's start, not the byte's own
    // place. A wrong size nearly always leads into binary data, where such a check stops the walk
    // early.
    QTest::newRow("Mesen 2: a space in a name") << mesen2With(withByte(data, 2375, ' ')) << mesen2Name
                                                << QStringLiteral("a value's name holds byte 0x20 at byte 2373 of the state");
    QTest::newRow("Mesen 2: no RAM") << mesen2With(withByte(data, 2390, 'X')) << mesen2Name
                                     << QStringLiteral("no memoryManager.internalRam value");
    QTest::newRow("Mesen 2: no work RAM") << mesen2With(withByte(data, 8219, 'X')) << mesen2Name
                                          << QStringLiteral("it is a Mesen 2 save state of a game without work RAM, not of Super Mario Bros 3");
    QTest::newRow("Mesen 2: two RAMs") << mesen2With(data + mesen2Value("memoryManager.internalRam", data.mid(2403, 0x800)))
                                       << mesen2Name << QStringLiteral("two memoryManager.internalRam values");
    QTest::newRow("Mesen 2: two work RAMs") << mesen2With(data + mesen2Value("mapper.workRam", data.mid(8231, 0x2000)))
                                            << mesen2Name << QStringLiteral("two mapper.workRam or mapper.saveRam values");
    // Both names stand for the RAM at $6000. The fixture's own save RAM is empty and does not
    // count, but with 8 KiB under each name there is no telling which one the game uses, so the
    // state is refused.
    QTest::newRow("Mesen 2: work RAM and save RAM") << mesen2With(data + mesen2Value("mapper.saveRam", data.mid(8231, 0x2000)))
                                                    << mesen2Name << QStringLiteral("two mapper.workRam or mapper.saveRam values");
    // The value is built anew with half the bytes and the right size for them, so the values after
    // it are still found in their places and only the RAM's length is wrong.
    QTest::newRow("Mesen 2: work RAM of 4 KiB")
        << mesen2With(data.left(8212) + mesen2Value("mapper.workRam", data.mid(8231, 0x1000)) + data.mid(8231 + 0x2000))
        << mesen2Name << QStringLiteral("value mapper.workRam or mapper.saveRam holds 4096 bytes, not 8192");
    QTest::newRow("Mesen 2: no values") << mesen2With(QByteArray()) << mesen2Name
                                        << QStringLiteral("no memoryManager.internalRam value");
    // Without compression no size tells how long the data must be. Only the last value, which now
    // lacks its final byte, shows that the file was cut.
    QTest::newRow("Mesen 2, uncompressed: cut in a value") << mesen2Uncompressed(mss).chopped(1) << mesen2Name
                                                           << QStringLiteral("value controlManager.controlDevices[0].state runs past the end of the state");
}

// Read or written, a state that does not hold together is refused with what is
// wrong, and the file stays as it was, with nothing beside it.
void TestMoreFormats::damagedStatesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, format);
    QFETCH(QString, why); // "it is ...": the whole reason
    // The damaged file has a folder where the test can look for leftovers; at the end the folder
    // must hold this one name.
    SaveStateFixture state(0, QStringLiteral("damaged.state"));
    state.write(file);
    // An empty why: any reason, for the damage a walk may meet in more than one way;
    // "it is ...": the whole reason.
    const QString message = why.startsWith(QLatin1String("it is "))
        ? QStringLiteral("Cannot read file %1: %2").arg(state.path(), why)
        : QStringLiteral("Cannot read file %1: not a valid %2 save state (%3)").arg(state.path(), format, why);
    // A comparison that fails in here leaves only the lambda, not the test. The failure is
    // recorded all the same, and the checks of the file further down still run.
    const auto check = [&](const EReadError &error) {
        if (why.isEmpty())
            QVERIFY2(error.message().startsWith(QStringLiteral("Cannot read file %1: ").arg(state.path())),
                     qPrintable(error.message()));
        else
            QCOMPARE(error.message(), message);
    };
    try {
        StatusFile(state.path()).read(fieldNamed(QStringLiteral("Lives")));
        QFAIL("read a damaged state");
    } catch (const EReadError &error) {
        check(error);
    }
    // The refusal is expected by checkWritable() already. The write and finish() stay in the block
    // so that a pass which lets the damage through would really write, and the comparison of the
    // bytes below could show it.
    try {
        StatusFile pass(state.path());
        pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))});
        pass.write(fieldNamed(QStringLiteral("Lives")), 9);
        pass.finish();
        QFAIL("wrote into a damaged state");
    } catch (const EReadError &error) {
        check(error);
    }
    // Checked after both tries and outside their blocks, when the two StatusFile objects are gone,
    // so that whatever they do on the way out counts as well.
    QCOMPARE(state.bytes(), file);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("damaged.state")});
}

// The file under the magic is a NESten state of 16384 bytes, so the sizes in the messages are just
// bytes of that state read as another format's header. Changing the made-up state's first bytes
// changes these texts.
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
    QTest::newRow("Mesen") << QByteArray("MST\x09\x09\x00\x00\x0d\x00\x00\x00", 11)
                           << QStringLiteral("not a valid Mesen save state (the ROM's name runs past the end of the data)");
    // The magic here is only the three letters, so the format version is read from the NESten
    // state's own bytes. The row for Mesen above gives 11 bytes, with versions that are known, so
    // that the refusal comes from the ROM's name further on.
    QTest::newRow("Mesen 2") << QByteArray("MSS") << QStringLiteral("not a valid Mesen 2 save state (an unknown format version 1109591264)");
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
        // The refusal must come from the format that claimed the file. Falling back to NESten
        // because the other format cannot read it would return a number here that means nothing.
        StatusFile(state.path()).read(fieldNamed(QStringLiteral("Coins")));
        QFAIL("read another emulator's state");
    } catch (const EReadError &error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot read file %1: %2").arg(state.path(), message));
    }
    // There is no finish() in this pass: an error is expected from checkWritable(), and the test
    // fails if the write returns. Which message is thrown was compared above, so here it is enough
    // that the bytes stay the same.
    try {
        StatusFile pass(state.path());
        pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))});
        pass.write(fieldNamed(QStringLiteral("Lives")), 9);
        QFAIL("wrote into another emulator's state");
    } catch (const EReadError &) {
    }
    QCOMPARE(state.bytes(), bytes);
}

// Each of these falls short of a whole magic: the last byte of 4 differs for the two NST rows, the
// last letter of 16 for Mednafen's older one, and RASTATE lacks its seventh letter. In the first
// row the length is given so that the zero is part of the bytes.
void TestMoreFormats::sharesOnlyTheFirstLettersIsNesten_data()
{
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("NST, not NST\\x1a") << QByteArray("NST\0", 4);
    QTest::newRow("NSTa") << QByteArray("NSTa");
    QTest::newRow("half of Mednafen's older magic") << QByteArray("MEDNAFENSVESTATX");
    QTest::newRow("RASTATE without its last letter") << QByteArray("RASTAT");
}

// A NESten state whose first bytes only begin another emulator's magic stays a
// NESten state: read and written at NESten's offsets.
void TestMoreFormats::sharesOnlyTheFirstLettersIsNesten()
{
    QFETCH(QByteArray, magic);
    SaveStateFixture state;
    QByteArray bytes = state.bytes();
    bytes.replace(0, magic.size(), magic);
    state.write(bytes);
    StatusFile pass(state.path());
    // The byte goes through unsigned char because char may be signed, and a value above 127 would
    // otherwise be compared as a negative number.
    QCOMPARE(pass.read(fieldNamed(QStringLiteral("Coins"))), int(static_cast<unsigned char>(bytes[14068])));
    QCOMPARE(pass.format(), QStringLiteral("NESten"));
    pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))});
    pass.write(fieldNamed(QStringLiteral("Lives")), 9);
    pass.finish();
    // In a NESten state the lives are at byte 1875 and the coins at 14068. Comparing the whole
    // file also shows that the borrowed magic at its start is kept.
    QCOMPARE(state.bytes(), withByte(bytes, 1875, 9));
}

// The new values are lives 9 at 0x736 in the console RAM and 8, the P-Wing, at 0x1D82 in the work
// RAM. One edit in each memory means that, in the rows with compressed chunks, both chunks have to
// be compressed again.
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
    const QByteArray mesen2Edited = mesen2With(withByte(withByte(mesen2Data(), 2403 + 0x736, 9), 8231 + 0x1D82, 8));
    for (const bool link : {false, true}) {
        // The two modes differ from each other and from the usual 0644, so a file that was made
        // anew with default permissions does not pass by chance.
        const int mode = link ? 0604 : 0640;
        const char *how = link ? "through a symbolic link" : "the file itself";
        QTest::addRow("Mednafen, gzip, %s", how) << mednafenGzip() << gzipped(mednafen)
                                                 << QStringLiteral("Mednafen, compressed") << link << mode;
        QTest::addRow("RetroArch, RZIP, %s", how) << retroArchRzip() << rzipped(retroArch)
                                                  << QStringLiteral("RetroArch, compressed") << link << mode;
        QTest::addRow("RetroArch, compressed chunks, %s", how)
            << rastate(nestopiaState(true, true)) << rastate(nestopia) << QStringLiteral("RetroArch, compressed") << link
            << mode;
        QTest::addRow("Mesen 2, %s", how) << mesen2() << mesen2Edited << QStringLiteral("Mesen 2, compressed") << link << mode;
        QTest::addRow("Nestopia, compressed chunks, %s", how) << nestopiaState(true, true) << nestopia
                                                              << QStringLiteral("Nestopia, compressed") << link << mode;
        QTest::addRow("FCEUX, compressed, %s", how)
            << Fceux::file(Fceux::payload(), true) << Fceux::file(withByte(withByte(Fceux::payload(), 41 + 0x736, 9), 4450 + 0x1D82, 8), true)
            << QStringLiteral("FCEUX, compressed") << link << mode;
        QTest::addRow("RetroArch with FCEUmm, RZIP, %s", how)
            << fceummRzip() << rzipped(withByte(withByte(fceummPlain(), 109 + 0x736, 9), 5566 + 0x1D82, 8))
            << QStringLiteral("RetroArch, compressed") << link << mode;
        QTest::addRow("RetroArch with Mesen, RZIP, %s", how)
            << mesenRzip() << rzipped(withByte(withByte(mesenPlain(), 661 + 0x736, 9), 3391 + 0x1D82, 8))
            << QStringLiteral("RetroArch, compressed") << link << mode;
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
    // The mode is set before the pass starts, since it is the file found by the pass whose
    // permissions have to reach the new one.
    QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), mode_t(mode)), 0);
#ifdef Q_OS_WIN
    if (throughLink)
        QSKIP("symbolic links need a right Windows gives few users");
#endif
    QString name = state.path();
    QStringList entries = {QStringLiteral("slot.state")};
    if (throughLink) {
        name = state.dir() + QStringLiteral("/link.state");
        // The link's target is a bare name, which counts from the link's own folder. Replacing the
        // file must follow it to slot.state; a new file put at the link's path would leave the
        // target as it was and the link gone.
        QVERIFY(QFile::link(QStringLiteral("slot.state"), name));
        entries.prepend(QStringLiteral("link.state"));
    }

    {
        // The block ends the pass before the folder is looked at. checkWritable() gives the values
        // found, in the order in which the fields were asked for: 5 lives and item 2.
        StatusFile pass(name);
        const std::vector<int> found
            = pass.checkWritable({&fieldNamed(QStringLiteral("Lives")), &fieldNamed(QStringLiteral("Item 3"))});
        QCOMPARE(found, (std::vector<int>{5, 2}));
        pass.write(fieldNamed(QStringLiteral("Lives")), 9);
        pass.write(fieldNamed(QStringLiteral("Item 3")), 8);
        pass.finish();
        QCOMPARE(pass.format(), format);
        // Reading through the same pass after finish() must give the new value, so the pass may
        // not go on with the state it decoded at the start.
        QCOMPARE(pass.read(fieldNamed(QStringLiteral("Lives"))), 9);
    }

    QCOMPARE(state.bytes(), expected);
#ifdef Q_OS_UNIX // Windows' attributes: tests/windows
    // stat() is called on the real file's path, not the link's. The mask 07777 keeps the
    // permission bits and drops the file's type, which st_mode holds as well.
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(state.path()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
#endif
    if (throughLink)
        QCOMPARE(QFileInfo(name).symLinkTarget(), state.path());
    // Once the pass is over: on Windows the file replaced goes with the pass's
    // last handle on it.
    QCOMPARE(folderEntries(state.dir()), entries);
}

// The coins are at 0x1DA2 in the work RAM. The offsets are those in the file, so FCEUX adds its
// header of 16 bytes and Mesen 2 its 192, while for the other rows the state starts with the file.
void TestMoreFormats::uncompressedStatesArePatchedInPlace_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<qint64>("coins"); // offset in the file
    QTest::addColumn<QString>("format");
    QTest::newRow("Mednafen, raw") << mednafenRaw() << qint64(6087 + 0x1DA2) << QStringLiteral("Mednafen, uncompressed");
    QTest::newRow("RetroArch, plain") << retroArchPlain() << qint64(4903 + 0x1DA2) << QStringLiteral("RetroArch, uncompressed");
    QTest::newRow("Nestopia, plain") << nestopiaPlain() << qint64(4887 + 0x1DA2) << QStringLiteral("Nestopia, uncompressed");
    QTest::newRow("FCEUX, uncompressed") << Fceux::file(Fceux::payload(), false) << qint64(16 + 4450 + 0x1DA2)
                                         << QStringLiteral("FCEUX, uncompressed");
    // Told apart from a NESten state by all 16 bytes of its magic.
    QTest::newRow("Mednafen, older magic") << mednafenOldMagic() << qint64(6087 + 0x1DA2)
                                           << QStringLiteral("Mednafen, uncompressed");
    QTest::newRow("RetroArch with FCEUmm, plain") << fceummPlain() << qint64(5566 + 0x1DA2)
                                                  << QStringLiteral("RetroArch, uncompressed");
    QTest::newRow("RetroArch with Mesen, plain") << mesenPlain() << qint64(3391 + 0x1DA2)
                                                 << QStringLiteral("RetroArch, uncompressed");
    QTest::newRow("Mesen") << mesen() << qint64(3375 + 0x1DA2) << QStringLiteral("Mesen, uncompressed");
    QTest::newRow("Mesen 2, uncompressed") << mesen2Uncompressed(mesen2()) << qint64(192 + 8231 + 0x1DA2)
                                           << QStringLiteral("Mesen 2, uncompressed");
}

void TestMoreFormats::uncompressedStatesArePatchedInPlace()
{
    QFETCH(QByteArray, original);
    QFETCH(qint64, coins);
    QFETCH(QString, format);
    SaveStateFixture state(0, QStringLiteral("slot.state"));
    state.write(original);
    // Taken after the file is written and before the pass opens it, so that the comparison at the
    // end covers just what the pass does.
    const FileLook before = LookAt(state.path());
    StatusFile pass(state.path());
    QCOMPARE(pass.checkWritable({&fieldNamed(QStringLiteral("Coins"))}), std::vector<int>{42});
    pass.write(fieldNamed(QStringLiteral("Coins")), 99);
    pass.finish();
    QCOMPARE(pass.format(), format);
    // One byte of the file may differ, and its length must not. No size or checksum has to follow
    // an edit in these forms, which is what makes it possible to patch them where they are.
    QCOMPARE(state.bytes(), withByte(original, coins, 99));
    // This is the difference from the compressed states: the file at the path must still be the
    // one that was there before, not a new one with the right contents.
    QCOMPARE(LookAt(state.path()).file, before.file);
}

// The tests need no window, so this main() makes a QCoreApplication and runs without a display.
// The class is declared in this source and not in a header, so the output of moc must be included
// after it.
QTEST_GUILESS_MAIN(TestMoreFormats)
#include "tst_moreformats.moc"
