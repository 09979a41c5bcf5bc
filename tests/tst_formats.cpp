// SPDX-License-Identifier: GPL-3.0-or-later
#include "FceuxStates.h"
#include "OtherPrograms.h"
#include "SaveStateFixture.h"
#include "ServedFormats.h"
#include "StatusFile.h"
#include "formats/SaveFormats.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray withByte(QByteArray bytes, qsizetype at, int value)
{
    bytes[at] = char(value);
    return bytes;
}

} // namespace

class TestFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void servedFormatsAreTheProgramsList();
    void nestenOffsetsFollowFromAddresses_data();
    void nestenOffsetsFollowFromAddresses();
    void uncompressedStateChangedBeforeAWriteIsLeftAlone_data();
    void uncompressedStateChangedBeforeAWriteIsLeftAlone();
    void unchangedCompressedStateIsLeftAlone();
    void compressedStateChangedSinceTheCheckIsLeftAlone_data();
    void compressedStateChangedSinceTheCheckIsLeftAlone();
    void compressedStateInAFolderNotWritable();
};

// The tests' table of the formats, written by hand, is the program's list: the
// same formats in the same order, each with the same file names.
void TestFormats::servedFormatsAreTheProgramsList()
{
    QStringList listed;
    for (const SaveFormat *format : SaveFormats())
        listed << format->name() + QStringLiteral(": ") + format->patterns().join(QLatin1Char(' '));
    QStringList table;
    for (const ServedFormat &format : Served::formats())
        table << format.name + QStringLiteral(": ") + format.patterns.join(QLatin1Char(' '));
    // One text, so that a row missing or out of place shows whole.
    QCOMPARE(listed.join(QLatin1Char('\n')), table.join(QLatin1Char('\n')));
}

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
    QCOMPARE(layout->offsetOf(fieldNamed(name)), offset);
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
    pass.checkWritable({&fieldNamed(QStringLiteral("Lives")), &fieldNamed(QStringLiteral("Coins"))});
    pass.write(fieldNamed(QStringLiteral("Lives")), 9);
    const FileLook before = LookAt(state.path());
    const TransferSeam seam([&](Transfer transfer, qint64) {
        if (transfer == Transfer::Patch)
            state.write(emulators);
    });
    try {
        pass.write(fieldNamed(QStringLiteral("Coins")), 99);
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
    pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))});
    pass.write(fieldNamed(QStringLiteral("Lives")), 5);
    pass.finish();
    QCOMPARE(state.bytes(), file);
    QVERIFY(LookAt(state.path()) == before);
}

void TestFormats::compressedStateChangedSinceTheCheckIsLeftAlone_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<bool>("late"); // once the new file is written and flushed, else before the replace starts
    QTest::newRow("written in place") << false << false;
    QTest::newRow("a new file renamed over it") << true << false;
    // The last look comes right before the rename, not before the new file is
    // written: that would widen the moment in which such a save is lost.
    QTest::newRow("written in place once the new file is flushed") << false << true;
    QTest::newRow("a new file renamed over it once the new file is flushed") << true << true;
}

// The emulator saves between the check and the rename: its state stays, whole.
void TestFormats::compressedStateChangedSinceTheCheckIsLeftAlone()
{
    QFETCH(bool, renamed);
    QFETCH(bool, late);
#ifdef Q_OS_WIN
    if (renamed)
        QSKIP("Windows renames nothing over a file the pass holds.");
#endif
    SaveStateFixture state(0, QStringLiteral("slot.fc0"));
    state.write(Fceux::file(Fceux::payload(), true));
    StatusFile pass(state.path());
    pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))});
    pass.write(fieldNamed(QStringLiteral("Lives")), 9);

    const QByteArray emulators = Fceux::file(withByte(Fceux::payload(), 41 + 0x746, 6), true);
    int saves = 0;
    const auto save = [&] {
        ++saves;
#ifdef Q_OS_WIN
        QVERIFY(!renamed); // Windows renames nothing over a file the pass holds
#else
        if (renamed)
            saveThroughNewFile(state.path(), emulators);
        else
#endif
            state.write(emulators);
    };
    std::optional<TransferSeam> seam;
    if (late) {
        seam.emplace([&](Transfer transfer, qint64) {
            if (transfer == Transfer::Replace)
                save();
        });
    } else {
        save();
    }
    try {
        pass.finish();
        QFAIL("replaced a file that had changed");
    } catch (const EWriteError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Cannot write file %1: another program has changed it since it was read").arg(state.path()));
    }
    QCOMPARE(saves, 1);
    QCOMPARE(state.bytes(), emulators);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("slot.fc0")});
}

// The user may write the file but not its folder, where the new file that replaces
// it has to be made: the Save names the folder, and nothing changes.
void TestFormats::compressedStateInAFolderNotWritable()
{
#ifdef Q_OS_WIN
    QSKIP("A folder's permissions are Linux's here: tests/windows has Windows' own.");
#else
    SaveStateFixture state(0, QStringLiteral("slot.fc0"));
    const QByteArray file = Fceux::file(Fceux::payload(), true);
    state.write(file);
    QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), 0666), 0);
    const QByteArray dir = QFile::encodeName(state.dir());
    QCOMPARE(::chmod(dir.constData(), 0555), 0);
    QString raised;
    {
        const AsUserWithoutRights user;
        QVERIFY(user.inForce());
        try {
            StatusFile pass(state.path());
            QCOMPARE(pass.checkWritable({&fieldNamed(QStringLiteral("Lives"))}), std::vector<int>{5});
            pass.write(fieldNamed(QStringLiteral("Lives")), 9);
            pass.finish();
        } catch (const EWriteError &error) {
            raised = error.message();
        }
    }
    QCOMPARE(::chmod(dir.constData(), 0700), 0);
    QCOMPARE(raised, QStringLiteral("Cannot write file %1: the folder %2 is not writable, so the new file that "
                                    "would replace it cannot be made")
                         .arg(state.path(), QFileInfo(state.dir()).canonicalFilePath()));
    QCOMPARE(state.bytes(), file);
    QCOMPARE(folderEntries(state.dir()), QStringList{QStringLiteral("slot.fc0")});
#endif
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
