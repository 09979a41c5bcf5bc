// SPDX-License-Identifier: GPL-3.0-or-later
// A Save against another program's save in the last instant: an emulator that
// saves through a new file renamed over the state, or writes into it, between the
// replace's last look and the swap; a second Quillborne on the same state; and an
// emulator that saves every 2 ms against 200 Saves.
#include "Backups.h"
#include "FceuxStates.h"
#include "MoreStates.h"
#include "ProgramRun.h"
#include "SaveStateFixture.h"
#include "StatusFile.h"
#include "StatusSave.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <stdio.h> // renameat2
#include <unistd.h>

namespace {

// A compressed state the way a test's emulator writes it, tagged with its save's
// number in two bytes of the console RAM that hold no status.
struct Form
{
    QByteArray (*plain)();                           // the decoded content of the fixture
    qsizetype consoleRam;                            // where console RAM starts in it
    QByteArray (*encode)(const QByteArray &plain);   // the file
    QByteArray (*decode)(const QByteArray &file);    // and back

    QByteArray file(int tag, int lives = -1) const
    {
        QByteArray bytes = plain();
        bytes[consoleRam] = char(tag & 0xff);
        bytes[consoleRam + 1] = char(tag >> 8);
        if (lives >= 0)
            bytes[consoleRam + 0x736] = char(lives);
        return encode(bytes);
    }
    int tagOf(const QByteArray &file) const
    {
        const QByteArray bytes = decode(file);
        if (bytes.size() <= consoleRam + 0x736)
            return -1;
        return quint8(bytes[consoleRam]) | quint8(bytes[consoleRam + 1]) << 8;
    }
    int livesOf(const QByteArray &file) const
    {
        const QByteArray bytes = decode(file);
        return bytes.size() > consoleRam + 0x736 ? quint8(bytes[consoleRam + 0x736]) : -1;
    }
};

QByteArray mesen2Header()
{
    static const QByteArray header = More::mesen2Parts(More::fixture(QStringLiteral("mesen2/status.mss"))).header;
    return header;
}

const Form mesen2{[] {
                      static const QByteArray data
                          = More::mesen2Parts(More::fixture(QStringLiteral("mesen2/status.mss"))).data;
                      return data;
                  },
                  2403, [](const QByteArray &data) { return More::mesen2File(mesen2Header(), data); },
                  [](const QByteArray &file) { return More::mesen2Parts(file).data; }};
const Form rzip{[] {
                    static const QByteArray plain = More::unrzipped(More::fixture(QStringLiteral("retroarch/status.state")));
                    return plain;
                },
                72, [](const QByteArray &plain) { return More::rzipped(plain); },
                [](const QByteArray &file) { return More::unrzipped(file); }};
const Form fceux{[] { return Fceux::payload(); }, 41, [](const QByteArray &payload) { return Fceux::file(payload, true); },
                 [](const QByteArray &file) { return Fceux::payloadOf(file); }};

const Status::Field &lives()
{
    return Status::fields()[0];
}

void saveLives(const QString &path, int value, bool backup = true)
{
    StatusFile file(path);
    StatusSave::Options options;
    options.backup = backup;
    StatusSave::Save(file, {{&lives(), value, std::nullopt}}, options);
}

// content put at path the way emulators save: a new file renamed over it.
void renameOver(const QString &path, const QByteArray &content)
{
    const QString fresh = path + QStringLiteral(".emulator");
    QFile file(fresh);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
}

// Appended to the file itself, by a program that holds it open: its length and
// time of writing change, not its identity.
void writeInPlace(const QString &path, const QByteArray &more)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(more), more.size());
}

} // namespace

Q_DECLARE_METATYPE(const Form *)

class TestReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aSaveAfterTheLastLookStaysWhole_data();
    void aSaveAfterTheLastLookStaysWhole();
    void aSecondQuillborneIsKeptOut_data();
    void aSecondQuillborneIsKeptOut();
    void readersShareTheFile();
    void anEmulatorSavingEvery2msLosesNothing_data();
    void anEmulatorSavingEvery2msLosesNothing();
    void whatAKilledSaveLeftIsClaimed_data();
    void whatAKilledSaveLeftIsClaimed();
    void aKilledSaveLeavesTheStateWhole_data();
    void aKilledSaveLeavesTheStateWhole();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_copies;
};

void TestReplace::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(qputenv("XDG_STATE_HOME", QFile::encodeName(m_home->path())));
    m_copies = m_home->path() + QStringLiteral("/quillborne/backups");
}

void TestReplace::cleanup()
{
    m_home.reset();
}

void TestReplace::aSaveAfterTheLastLookStaysWhole_data()
{
    QTest::addColumn<const Form *>("form");
    QTest::addColumn<bool>("renamed"); // else written in place
    QTest::addColumn<bool>("backup");  // the copy's own look at the file aside
    for (const auto &[name, form] : {std::pair{"Mesen 2", &mesen2}, {"RetroArch, RZIP", &rzip}, {"FCEUX", &fceux}}) {
        for (const bool backup : {true, false}) {
            const char *copy = backup ? "" : ", no copy";
            QTest::addRow("%s, saved through a new file%s", name, copy) << form << true << backup;
            QTest::addRow("%s, written in place%s", name, copy) << form << false << backup;
        }
    }
}

// The emulator saves right after the replace's last look: its save is the state
// afterwards, whole, the Save says that the file has changed, and nothing of the
// Save's is left, neither beside the state nor among the copies.
void TestReplace::aSaveAfterTheLastLookStaysWhole()
{
    QFETCH(const Form *, form);
    QFETCH(bool, renamed);
    QFETCH(bool, backup);
    SaveStateFixture fixture(0, QStringLiteral("slot"));
    fixture.write(form->file(1));
    const QByteArray emulators = renamed ? form->file(2) : form->file(1) + "late";
    {
        TransferSeam seam([&](Transfer transfer, qint64) {
            if (transfer != Transfer::Swap)
                return;
            if (renamed)
                renameOver(fixture.path(), emulators);
            else
                writeInPlace(fixture.path(), "late");
        });
        try {
            saveLives(fixture.path(), 9, backup);
            QFAIL("the Save went through");
        } catch (const EWriteError &error) {
            QCOMPARE(error.message(), QStringLiteral("Cannot write file %1: another program has changed it since it "
                                                     "was read")
                                          .arg(fixture.path()));
        }
    }
    QCOMPARE(fixture.bytes(), emulators);
    QCOMPARE(folderEntries(fixture.dir()), QStringList{QStringLiteral("slot")});
    QCOMPARE(folderEntries(m_copies), QStringList());
}

void TestReplace::aSecondQuillborneIsKeptOut_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("transfer"); // where the second one starts
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("livesAt"); // in the decoded content
    SaveStateFixture made;
    // Between the writes of two fields, each in an open of its own.
    QTest::newRow("NESten, between two fields") << exampleState(made) << int(Transfer::Write) << qint64(1891)
                                                << qint64(1875);
    // The last look passed, the new file about to be swapped in.
    QTest::newRow("FCEUX, compressed, at the swap") << fceux.file(1) << int(Transfer::Swap) << qint64(0)
                                                    << qint64(41 + 0x736);
}

// Two Quillbornes on one state never mix: while one Save runs, the other's is
// refused at its first open, and the first one's writes all land.
void TestReplace::aSecondQuillborneIsKeptOut()
{
    QFETCH(QByteArray, state);
    QFETCH(int, transfer);
    QFETCH(qint64, offset);
    QFETCH(qint64, livesAt);
    SaveStateFixture fixture(0, QStringLiteral("slot"));
    fixture.write(state);
    QString second;
    {
        TransferSeam seam([&](Transfer now, qint64 at) {
            if (int(now) != transfer || at != offset || !second.isEmpty())
                return;
            second = QStringLiteral("written");
            try {
                saveLives(fixture.path(), 50);
            } catch (const EStreamError &error) {
                second = error.message();
            }
        });
        StatusFile file(fixture.path());
        StatusSave::Save(file, {{&lives(), 9, std::nullopt}, {&Status::fields()[1], 2, std::nullopt}}, {});
    }
    QCOMPARE(second, QStringLiteral("Cannot open file %1.\nAnother program holds it or has locked it.").arg(fixture.path()));
    const bool compressed = livesAt != 1875;
    const QByteArray content = compressed ? Fceux::payloadOf(fixture.bytes()) : fixture.bytes();
    QByteArray expected = compressed ? Fceux::payloadOf(state) : state;
    expected[livesAt] = 9;
    expected[livesAt + 0x10] = 2; // the suit
    QCOMPARE(content, expected);
    QCOMPARE(folderEntries(fixture.dir()), QStringList{QStringLiteral("slot")});
}

// Loads keep no other Load out, nor does the lock of a pass stop the pass itself.
void TestReplace::readersShareTheFile()
{
    SaveStateFixture fixture;
    exampleState(fixture);
    int second = -1;
    bool started = false;
    {
        TransferSeam seam([&](Transfer now, qint64 at) {
            if (now != Transfer::Read || at != 1875 || started)
                return;
            started = true;
            second = StatusFile(fixture.path()).read(lives());
        });
        StatusFile file(fixture.path());
        for (const Status::Field *field : Status::loadOrder())
            file.read(*field);
    }
    QCOMPARE(second, 5);
}

void TestReplace::anEmulatorSavingEvery2msLosesNothing_data()
{
    QTest::addColumn<const Form *>("form");
    QTest::newRow("Mesen 2") << &mesen2;
    QTest::newRow("RetroArch, RZIP") << &rzip;
}

// An emulator that saves through a new file every 2 ms, 200 Saves against it. The
// emulator swaps its new file in and looks at the one it swapped out: always its
// own last save, or that save as a Save of ours edited it. Had a Save put its file
// over a save it had not read, the emulator would find an older one.
void TestReplace::anEmulatorSavingEvery2msLosesNothing()
{
    QFETCH(const Form *, form);
    // In memory where the system has it: there a journal's commits do not slow the
    // emulator's saves down to a few a second.
    const QString memory = QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QString();
    SaveStateFixture fixture(0, QStringLiteral("slot"), memory);
    fixture.write(form->file(0));
    const QByteArray path = QFile::encodeName(fixture.path());
    const QByteArray fresh = path + ".emulator";

    std::atomic<bool> stop{false};
    std::vector<std::pair<int, QByteArray>> found; // (its save's number, what it swapped out)
    std::thread emulator([&] {
        for (int tag = 1; !stop && tag < 60000; ++tag) {
            const QByteArray bytes = form->file(tag);
            {
                QFile file(QFile::decodeName(fresh));
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    return;
            }
            if (::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE) != 0) {
                    return;
            }
            found.emplace_back(tag, readAll(QFile::decodeName(fresh))); // looked at once it is over
            ::unlink(fresh.constData());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    int saved = 0;
    QStringList refusals;
    // A Save every millisecond or so, as the emulator's saves come.
    for (int n = 0; n < 200; ++n) {
        try {
            saveLives(fixture.path(), n % 90 + 1);
            ++saved;
        } catch (const EStreamError &error) {
            refusals << error.message();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    stop = true;
    emulator.join();

    QVERIFY(!found.empty());
    QVERIFY2(saved > 0, qPrintable(refusals.join(QLatin1Char('\n'))));
    for (const auto &[tag, out] : found)
        QCOMPARE(form->tagOf(out), tag - 1);
    QCOMPARE(form->tagOf(fixture.bytes()), found.back().first);
    // Every copy is whole: a save of the emulator's, or one of ours of it.
    const QStringList copies = QDir(m_copies).entryList(QDir::Files);
    QCOMPARE(copies.size(), qMin(saved, KeptCopies));
    for (const QString &copy : copies)
        QVERIFY2(form->tagOf(readAll(m_copies + QLatin1Char('/') + copy)) >= 0, qPrintable(copy));
    QCOMPARE(folderEntries(fixture.dir()), QStringList{QStringLiteral("slot")});
    qInfo("%d of 200 Saves went through, %zu saves of the emulator's", saved, found.size());
}

void TestReplace::whatAKilledSaveLeftIsClaimed_data()
{
    QTest::addColumn<bool>("held"); // by a Save still running: a write lock on it
    QTest::newRow("left by a killed Save") << false;
    QTest::newRow("held by a running Save") << true;
}

// A Save killed between naming its new file and swapping it in leaves it under
// the one temporary name beside the state: the next Save takes the name over, but
// never from a Save that still runs.
void TestReplace::whatAKilledSaveLeftIsClaimed()
{
    QFETCH(bool, held);
    SaveStateFixture fixture(0, QStringLiteral("slot"));
    fixture.write(fceux.file(1));
    const QString left = fixture.dir() + QStringLiteral("/.slot.quillborne");
    {
        QFile file(left);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fceux.file(1, 9));
    }
    const int holder = ::open(QFile::encodeName(left).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(holder >= 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (held)
        QCOMPARE(::fcntl(holder, F_OFD_SETLK, &whole), 0);
    try {
        saveLives(fixture.path(), 7);
        QVERIFY(!held);
        QCOMPARE(fceux.livesOf(fixture.bytes()), 7);
        QCOMPARE(folderEntries(fixture.dir()), QStringList{QStringLiteral("slot")});
    } catch (const EWriteError &error) {
        QVERIFY2(held, qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(QStringLiteral("Cannot write file %1: the new file that would replace "
                                                           "it cannot be made")
                                                .arg(fixture.path())),
                 qPrintable(error.message()));
        QCOMPARE(fixture.bytes(), fceux.file(1));
        QCOMPARE(readAll(left), fceux.file(1, 9));
    }
    ::close(holder);
}

void TestReplace::aKilledSaveLeavesTheStateWhole_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QByteArray>("saved"); // as --set lives=9 leaves it
    QTest::newRow("Mesen 2, compressed: replaced") << mesen2.file(1) << mesen2.file(1, 9);
    // Read whole, its copy written, then patched in place.
    const QByteArray uncompressed = More::mesen2Uncompressed(mesen2.file(1));
    QTest::newRow("Mesen 2, uncompressed: patched in place")
        << uncompressed << More::withByte(uncompressed, 192 + 2403 + 0x736, 9);
}

// --set killed at moments spread over the end of its run, where the Save is: the
// state is as it was or as saved, every copy is the state as it was, whole, and
// the one hidden file a kill may leave beside the state holds a whole state and is
// gone after the next Save.
void TestReplace::aKilledSaveLeavesTheStateWhole()
{
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, saved);
    SaveStateFixture fixture(0, QStringLiteral("slot"));
    const QProcessEnvironment environment
        = environmentWith({QStringLiteral("XDG_STATE_HOME=") + m_home->path(), QStringLiteral("DISPLAY"),
                           QStringLiteral("WAYLAND_DISPLAY")});
    const QByteArrayList set = {"--set", "lives=9", QFile::encodeName(fixture.path())};
    const auto run = [&](qint64 killAfterUs) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        startProgram(process, set, environment);
        if (killAfterUs >= 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
            process.kill();
        }
        process.waitForFinished(30000);
        return timer.nsecsElapsed() / 1000;
    };
    // How long a whole run takes here.
    std::vector<qint64> whole;
    for (int i = 0; i < 3; ++i) {
        fixture.write(state);
        whole.push_back(run(-1));
        QCOMPARE(fixture.bytes(), saved);
    }
    std::sort(whole.begin(), whole.end());
    const qint64 end = whole[1];

    int killedMidway = 0;
    for (int n = 0; n < 100; ++n) {
        fixture.write(state);
        QVERIFY(QDir(m_copies).removeRecursively());
        run(qMax<qint64>(0, end - 4000 + QRandomGenerator::global()->bounded(5000)));
        const QByteArray now = fixture.bytes();
        QVERIFY2(now == state || now == saved, qPrintable(QStringLiteral("run %1").arg(n)));
        killedMidway += now == state ? 1 : 0;
        for (const QString &copy : QDir(m_copies).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QCOMPARE(readAll(m_copies + QLatin1Char('/') + copy), state);
        QStringList beside = folderEntries(fixture.dir());
        QVERIFY(beside.removeOne(QStringLiteral("slot")));
        if (!beside.isEmpty()) {
            QCOMPARE(beside, QStringList{QStringLiteral(".slot.quillborne")});
            const QByteArray left = readAll(fixture.dir() + QStringLiteral("/.slot.quillborne"));
            QVERIFY(left == state || left == saved);
            fixture.write(state);
            run(-1);
            QCOMPARE(fixture.bytes(), saved);
            QCOMPARE(folderEntries(fixture.dir()), QStringList{QStringLiteral("slot")});
        }
    }
    qInfo("%d of 100 runs were killed before the state changed", killedMidway);
}

QTEST_GUILESS_MAIN(TestReplace)
#include "tst_replace.moc"
