// SPDX-License-Identifier: GPL-3.0-or-later
#include "FceuxStates.h"
#include "SaveStateFixture.h"
#include "StatusFile.h"
#include "formats/SaveFormats.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

const Status::Field &field(const QString &name)
{
    for (const Status::Field &f : Status::fields()) {
        if (f.name == name)
            return f;
    }
    qFatal("no field %s", qPrintable(name));
}

QByteArray withU32(QByteArray bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

QByteArray withByte(QByteArray bytes, qsizetype at, int value)
{
    bytes[at] = char(value);
    return bytes;
}

// A plain FCEUX state whose header tells the truth about payload, however broken.
QByteArray plainState(const QByteArray &payload)
{
    return Fceux::file(payload, false);
}

QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nestenOffsetsFollowFromAddresses_data();
    void nestenOffsetsFollowFromAddresses();
    void fceuxStatesAreWalked_data();
    void fceuxStatesAreWalked();
    void fceuxEncodesInItsOwnForm();
    void damagedFceuxStatesAreRefused_data();
    void damagedFceuxStatesAreRefused();
    void otherEmulatorsStatesAreRefused_data();
    void otherEmulatorsStatesAreRefused();
    void compressedStateIsReplacedWhole_data();
    void compressedStateIsReplacedWhole();
    void uncompressedStateIsPatchedInPlace();
    void uncompressedStateChangedBeforeAWriteIsLeftAlone_data();
    void uncompressedStateChangedBeforeAWriteIsLeftAlone();
    void unchangedCompressedStateIsLeftAlone();
    void compressedStateChangedSinceTheCheckIsLeftAlone_data();
    void compressedStateChangedSinceTheCheckIsLeftAlone();
};

void TestFormats::nestenOffsetsFollowFromAddresses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("lives") << QStringLiteral("Lives") << qint64(1875);
    QTest::newRow("suit") << QStringLiteral("Suit") << qint64(1891);
    QTest::newRow("coins") << QStringLiteral("Coins") << qint64(14068);
    QTest::newRow("card 1") << QStringLiteral("Card 1") << qint64(14062);
    QTest::newRow("card 2") << QStringLiteral("Card 2") << qint64(14063);
    QTest::newRow("card 3") << QStringLiteral("Card 3") << qint64(14064);
    for (int n = 1; n <= 28; ++n)
        QTest::addRow("item %d", n) << QStringLiteral("Item %1").arg(n) << qint64(14033 + n);
}

// NESten keeps the console RAM from byte 29 and the work RAM from byte 6482: the
// addresses of the field map must land on the offsets NESten states have.
void TestFormats::nestenOffsetsFollowFromAddresses()
{
    QFETCH(QString, name);
    QFETCH(qint64, offset);
    const std::optional<Layout> layout = NestenStates().fixedLayout();
    QVERIFY(layout);
    QCOMPARE(layout->offsetOf(field(name)), offset);
}

void TestFormats::fceuxStatesAreWalked_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("consoleRam");
    QTest::addColumn<qint64>("workRam");
    QTest::addColumn<qint64>("inPlaceAt"); // -1: encoded again
    QTest::addColumn<QString>("form");
    const QByteArray payload = Fceux::payload();
    QTest::newRow("uncompressed") << Fceux::file(payload, false) << qint64(41) << qint64(4450) << qint64(16)
                                  << QStringLiteral("uncompressed");
    QTest::newRow("compressed") << Fceux::file(payload, true) << qint64(41) << qint64(4450) << qint64(-1)
                                << QStringLiteral("compressed");
    QTest::newRow("movie section first") << Fceux::file(Fceux::payload(true), true) << qint64(64) << qint64(4473)
                                         << qint64(-1) << QStringLiteral("compressed");
    // FCE Ultra's header: "FCS", a version byte, the payload's size, never compressed.
    QTest::newRow("old header") << "FCS\x5b" + Fceux::u32(quint32(payload.size())) + QByteArray(8, '\0') + payload
                                << qint64(41) << qint64(4450) << qint64(16) << QStringLiteral("uncompressed");
}

void TestFormats::fceuxStatesAreWalked()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, consoleRam);
    QFETCH(qint64, workRam);
    QFETCH(qint64, inPlaceAt);
    QFETCH(QString, form);
    const SaveFormat &format = FormatOf(file.left(SaveFormat::HeadSize));
    QCOMPARE(format.name(), QStringLiteral("FCEUX"));
    const Decoded state = format.decode(file);
    QCOMPARE(state.layout.consoleRam, consoleRam);
    QCOMPARE(state.layout.workRam, workRam);
    QCOMPARE(state.inPlaceAt.value_or(-1), inPlaceAt);
    QCOMPARE(state.form, form);
    QCOMPARE(state.bytes.mid(consoleRam, 0x800), Fceux::consoleRam());
    QCOMPARE(state.bytes.mid(workRam, 0x2000), Fceux::workRam());
}

void TestFormats::fceuxEncodesInItsOwnForm()
{
    const QByteArray payload = Fceux::payload();
    const QByteArray patched = withByte(payload, 41 + 0x736, 9);
    const QByteArray compressed = Fceux::file(payload, true);
    const QByteArray encoded = FceuxStates().encode(compressed, patched);
    QCOMPARE(encoded.left(12), compressed.left(12)); // magic, size and version as they were
    QCOMPARE(Fceux::u32At(encoded, 12), quint32(encoded.size() - 16));
    QCOMPARE(Fceux::inflated(encoded.mid(16), payload.size()), patched);

    const QByteArray plain = Fceux::file(payload, false);
    QCOMPARE(FceuxStates().encode(plain, patched), plain.left(16) + patched);
}

void TestFormats::damagedFceuxStatesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("why");
    const QByteArray payload = Fceux::payload();
    const QByteArray plain = Fceux::file(payload, false);
    const QByteArray compressed = Fceux::file(payload, true);
    const qsizetype size = payload.size();

    QTest::newRow("header cut short") << plain.left(15) << QStringLiteral("the header is cut short");
    QTest::newRow("payload size too large") << withU32(plain, 4, quint32(size + 1))
                                            << QStringLiteral("the header gives %1 bytes of state, the file holds %2")
                                                   .arg(size + 1).arg(size);
    QTest::newRow("payload size too small") << withU32(plain, 4, quint32(size - 1))
                                            << QStringLiteral("the header gives %1 bytes of state, the file holds %2")
                                                   .arg(size - 1).arg(size);
    QTest::newRow("file cut short") << plain.left(plain.size() - 1)
                                    << QStringLiteral("the header gives %1 bytes of state, the file holds %2")
                                           .arg(size).arg(size - 1);
    const qsizetype stream = compressed.size() - 16;
    QTest::newRow("compressed size too large")
        << withU32(compressed, 12, quint32(stream + 1))
        << QStringLiteral("the header gives %1 compressed bytes, the file holds %2").arg(stream + 1).arg(stream);
    QTest::newRow("compressed file cut short")
        << compressed.left(compressed.size() - 1)
        << QStringLiteral("the header gives %1 compressed bytes, the file holds %2").arg(stream).arg(stream - 1);
    QTest::newRow("stream inflates to less than stated")
        << withU32(compressed, 4, quint32(size + 1))
        << QStringLiteral("the compressed data holds %1 bytes, not the stated %2").arg(size).arg(size + 1);
    QTest::newRow("stream inflates to more than stated")
        << withU32(compressed, 4, quint32(size - 1))
        << QStringLiteral("the compressed data holds more than the stated %1 bytes").arg(size - 1);
    QTest::newRow("a flipped byte in the stream's header")
        << withByte(compressed, 17, compressed[17] ^ 0x01) << QStringLiteral("the compressed data is damaged");
    QTest::newRow("a flipped byte in the stream's checksum")
        << withByte(compressed, compressed.size() - 1, compressed[compressed.size() - 1] ^ 0x01)
        << QStringLiteral("the compressed data is damaged");
    QTest::newRow("stream cut short, sizes to match")
        << withU32(compressed.left(compressed.size() - 5), 12, quint32(stream - 5))
        << QStringLiteral("the compressed data ends early");
    QTest::newRow("gigabytes stated") << withU32(compressed, 4, 0xF0000000u)
                                      << QStringLiteral("a stated size of 4026531840 bytes");
    QTest::newRow("a file over 8 MiB") << plainState(payload + QByteArray(8 * 1024 * 1024, '\0'))
                                       << QStringLiteral("larger than 8 MiB");

    // Payloads that do not hold together, each behind a header that tells their size.
    QTest::newRow("section header cut short") << plainState(payload + QByteArray(3, '\x01'))
                                              << QStringLiteral("a section header is cut short at byte %1 of the state").arg(size);
    QTest::newRow("section past the payload") << plainState(payload.left(size - 1))
                                              << QStringLiteral("section 16 runs past the end of the state");
    // Chunk X (bytes 24-32) claims more than its section holds, or so much that
    // 32-bit sums would come back round to it.
    QTest::newRow("chunk past its section") << plainState(withU32(payload, 28, 0x800))
                                            << QStringLiteral("a chunk runs past the end of section 1");
    QTest::newRow("chunk looping") << plainState(withU32(payload, 28, 0xFFFFFFF7u))
                                   << QStringLiteral("a chunk runs past the end of section 1");
    // Section 2's body is cut to 3 bytes, which leaves no room for a chunk header.
    QByteArray shortChunk = Fceux::section(1, payload.mid(5, 2084)) + Fceux::section(2, QByteArray(3, '\0'))
        + payload.mid(2115);
    QTest::newRow("chunk header cut short") << plainState(shortChunk)
                                            << QStringLiteral("a chunk header is cut short in section 2");
    // Cut at each boundary of a section or chunk header, behind a header that
    // tells the new size: refused, whatever the walk then finds wrong first.
    for (const int cut : {1, 5, 13, 15, 33, 41, 2089, 2094, 2115, 4176, 4181, 4437, 4442, 4450, 12642, 12650})
        QTest::addRow("cut at byte %d", cut) << plainState(payload.left(cut)) << QString();
    QTest::newRow("no RAM chunk") << plainState(withByte(payload, 35, 'N'))
                                  << QStringLiteral("no RAM chunk of 2048 bytes");
    QTest::newRow("RAM chunk of another size")
        << plainState(Fceux::section(1, Fceux::chunk("RAM", QByteArray(0x7FF, '\0'))) + payload.mid(2089))
        << QStringLiteral("no RAM chunk of 2048 bytes");
    QTest::newRow("no WRAM chunk") << plainState(withByte(payload, 4442, 'X'))
                                   << QStringLiteral("no WRAM chunk of 8192 bytes");
    QTest::newRow("two RAM chunks") << plainState(payload.left(2089) + Fceux::section(1, Fceux::chunk("RAM", Fceux::consoleRam()))
                                                  + payload.mid(2089))
                                    << QStringLiteral("two RAM chunks");
}

// A file that says it is an FCEUX state and does not hold together is refused
// with what is wrong, by Load and by Save, and nothing is written.
void TestFormats::damagedFceuxStatesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, why); // empty: any reason
    SaveStateFixture state(0, QStringLiteral("damaged.fc0"));
    state.write(file);
    const QString message = QStringLiteral("Cannot read file %1: not a valid FCEUX save state (%2)").arg(state.path(), why);
    const auto refused = [&](const EReadError &error) {
        return why.isEmpty() ? error.message().startsWith(message.chopped(1)) && error.message().endsWith(QLatin1Char(')'))
                             : error.message() == message;
    };
    try {
        StatusFile(state.path()).read(field(QStringLiteral("Lives")));
        QFAIL("read a damaged state");
    } catch (const EReadError &error) {
        QVERIFY2(refused(error), qPrintable(error.message()));
    }
    try {
        StatusFile pass(state.path());
        pass.checkWritable({&field(QStringLiteral("Lives"))});
        pass.write(field(QStringLiteral("Lives")), 9);
        pass.finish();
        QFAIL("wrote into a damaged state");
    } catch (const EReadError &error) {
        QVERIFY2(refused(error), qPrintable(error.message()));
    }
    QCOMPARE(state.bytes(), file);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("damaged.fc0")});
}

void TestFormats::otherEmulatorsStatesAreRefused_data()
{
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<QString>("what");
    // Mednafen, RetroArch and Nestopia states: tst_moreformats.
    QTest::newRow("Mesen") << QByteArray("MST\x01") << QStringLiteral("a Mesen save state");
    QTest::newRow("Mesen 2") << QByteArray("MSS\x01") << QStringLiteral("a Mesen save state");
}

// Read at NESten's offsets they would show noise, and written there they would be
// damaged: long enough to hold those offsets, they are still refused.
void TestFormats::otherEmulatorsStatesAreRefused()
{
    QFETCH(QByteArray, magic);
    QFETCH(QString, what);
    SaveStateFixture state;
    QByteArray bytes = state.bytes();
    bytes.replace(0, magic.size(), magic);
    state.write(bytes);
    const QString message = QStringLiteral("Cannot read file %1: it is %2, which Quillborne cannot edit yet").arg(state.path(), what);
    try {
        StatusFile(state.path()).read(field(QStringLiteral("Coins")));
        QFAIL("read another emulator's state");
    } catch (const EReadError &error) {
        QCOMPARE(error.message(), message);
    }
    try {
        StatusFile pass(state.path());
        pass.checkWritable({&field(QStringLiteral("Lives"))});
        pass.write(field(QStringLiteral("Lives")), 9);
        QFAIL("wrote into another emulator's state");
    } catch (const EReadError &error) {
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(state.bytes(), bytes);
}

void TestFormats::compressedStateIsReplacedWhole_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<int>("mode");
    QTest::newRow("the file itself") << false << 0640;
    QTest::newRow("through a symbolic link") << true << 0604;
}

// Only the fields written change in the decoded state; the file stays compressed,
// keeps its permissions, and a link stays a link to it. No file is left over.
void TestFormats::compressedStateIsReplacedWhole()
{
    QFETCH(bool, throughLink);
    QFETCH(int, mode);
    SaveStateFixture state(0, QStringLiteral("slot.fc0"));
    const QByteArray payload = Fceux::payload();
    state.write(Fceux::file(payload, true));
    QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), mode_t(mode)), 0);
#ifdef Q_OS_WIN
    if (throughLink)
        QSKIP("symbolic links need a right Windows gives few users");
#endif
    QString name = state.path();
    QStringList entries = {QStringLiteral("slot.fc0")};
    if (throughLink) {
        name = state.dir() + QStringLiteral("/link.fc0");
        QVERIFY(QFile::link(QStringLiteral("slot.fc0"), name));
        entries.prepend(QStringLiteral("link.fc0"));
    }

    StatusFile pass(name);
    const std::vector<int> found = pass.checkWritable({&field(QStringLiteral("Lives")), &field(QStringLiteral("Item 3"))});
    QCOMPARE(found, (std::vector<int>{5, 2}));
    pass.write(field(QStringLiteral("Lives")), 9);
    pass.write(field(QStringLiteral("Item 3")), 8);
    pass.finish();
    QCOMPARE(pass.format(), QStringLiteral("FCEUX, compressed"));

    const QByteArray file = state.bytes();
    QByteArray expected = payload;
    expected[41 + 0x736] = 9;
    expected[4450 + 0x1D82] = 8;
    QCOMPARE(file.left(12), QByteArray("FCSX") + Fceux::u32(quint32(payload.size())) + Fceux::u32(Fceux::Version));
    QCOMPARE(Fceux::u32At(file, 12), quint32(file.size() - 16));
    QCOMPARE(Fceux::inflated(file.mid(16), payload.size()), expected);
#ifdef Q_OS_UNIX // Windows' attributes: tests/windows
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(state.path()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
#endif
    if (throughLink)
        QCOMPARE(QFileInfo(name).symLinkTarget(), state.path());
    QCOMPARE(folderEntries(state.dir()), entries);
    // The pass goes on from what it wrote.
    QCOMPARE(pass.read(field(QStringLiteral("Lives"))), 9);
}

void TestFormats::uncompressedStateIsPatchedInPlace()
{
    SaveStateFixture state(0, QStringLiteral("slot.fc1"));
    const QByteArray file = Fceux::file(Fceux::payload(), false);
    state.write(file);
    const FileLook before = LookAt(state.path());
    StatusFile pass(state.path());
    QCOMPARE(pass.checkWritable({&field(QStringLiteral("Coins"))}), std::vector<int>{42});
    pass.write(field(QStringLiteral("Coins")), 99);
    pass.finish();
    QCOMPARE(pass.format(), QStringLiteral("FCEUX, uncompressed"));
    QCOMPARE(state.bytes(), withByte(file, 16 + 4450 + 0x1DA2, 99));
    QCOMPARE(LookAt(state.path()).file, before.file);
}

void TestFormats::uncompressedStateChangedBeforeAWriteIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("emulators");
    QTest::newRow("a movie section now comes first") << Fceux::file(Fceux::payload(true), false);
    QTest::newRow("compressed now") << Fceux::file(Fceux::payload(), true);
    QTest::newRow("the same layout, another byte") << withByte(Fceux::file(Fceux::payload(), false), 16 + 41, 0x77);
}

// The emulator saves in place, into the same file, between the check and a write:
// where the field lay was read from content that is gone, so nothing is written.
void TestFormats::uncompressedStateChangedBeforeAWriteIsLeftAlone()
{
    QFETCH(QByteArray, emulators);
    SaveStateFixture state(0, QStringLiteral("slot.fc1"));
    state.write(Fceux::file(Fceux::payload(), false));
    StatusFile pass(state.path());
    pass.checkWritable({&field(QStringLiteral("Lives")), &field(QStringLiteral("Coins"))});
    pass.write(field(QStringLiteral("Lives")), 9);
    const FileLook before = LookAt(state.path());
    const TransferSeam seam([&](Transfer transfer, qint64) {
        if (transfer == Transfer::Patch)
            state.write(emulators);
    });
    try {
        pass.write(field(QStringLiteral("Coins")), 99);
        QFAIL("wrote into a file that had changed");
    } catch (const EWriteError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot write file %1: another program has changed it since it was read").arg(state.path()));
    }
    QCOMPARE(state.bytes(), emulators);
    QCOMPARE(LookAt(state.path()).file, before.file);
}

void TestFormats::unchangedCompressedStateIsLeftAlone()
{
    SaveStateFixture state(0, QStringLiteral("slot.fc0"));
    const QByteArray file = Fceux::file(Fceux::payload(), true);
    state.write(file);
    const FileLook before = LookAt(state.path());
    StatusFile pass(state.path());
    pass.checkWritable({&field(QStringLiteral("Lives"))});
    pass.write(field(QStringLiteral("Lives")), 5);
    pass.finish();
    QCOMPARE(state.bytes(), file);
    QVERIFY(LookAt(state.path()) == before);
}

void TestFormats::compressedStateChangedSinceTheCheckIsLeftAlone_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("written in place") << false;
    QTest::newRow("a new file renamed over it") << true;
}

// The emulator saves between the check and the rename: its state stays, whole.
void TestFormats::compressedStateChangedSinceTheCheckIsLeftAlone()
{
    QFETCH(bool, renamed);
    SaveStateFixture state(0, QStringLiteral("slot.fc0"));
    state.write(Fceux::file(Fceux::payload(), true));
    StatusFile pass(state.path());
    pass.checkWritable({&field(QStringLiteral("Lives"))});
    pass.write(field(QStringLiteral("Lives")), 9);

    const QByteArray emulators = Fceux::file(withByte(Fceux::payload(), 41 + 0x746, 6), true);
    if (renamed) {
#ifdef Q_OS_WIN
        QSKIP("Windows renames nothing over a file the pass holds");
#endif
        const QString other = state.dir() + QStringLiteral("/new.fc0");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(emulators);
        f.close();
        QVERIFY(renameOver(other, state.path()));
    } else {
        state.write(emulators);
    }
    try {
        pass.finish();
        QFAIL("replaced a file that had changed");
    } catch (const EWriteError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot write file %1: another program has changed it since it was read").arg(state.path()));
    }
    QCOMPARE(state.bytes(), emulators);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("slot.fc0")});
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
