// SPDX-License-Identifier: GPL-3.0-or-later
// The running game, reached through RetroArch's network commands: RetroArch itself
// (Debian's) with the test core of tests/live/ and with Debian's Nestopia core,
// and the bridge quillborne-live.lua in Debian's FCEUX on the test cartridge and,
// for Mesen 2, under lua5.4 with a stand-in for Mesen 2's Lua library. The whole
// test runs in a network namespace of its own (tests/live/in-netns.sh).
#include "LiveRun.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList live(quint16 port, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--live=%1").arg(port)} + arguments;
}

bool isBridge(const QString &emulator)
{
    return emulator != QLatin1String("RetroArch");
}

} // namespace

class TestLive : public QObject
{
    Q_OBJECT

    LiveEmulators m_emulators;

    std::unique_ptr<LiveEmulator> start(const QString &emulator, const QString &name = kGame,
                                        const QStringList &more = {})
    {
        return m_emulators.start(emulator, name, more);
    }
    QString folder(const QString &emulator) const { return m_emulators.folder(emulator); }
    QByteArray emulatorDump(const QString &emulator) { return m_emulators.dump(emulator); }
    static bool waitFor(LiveClient &client, int address, char value) { return waitForByte(client, address, value); }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display (DISPLAY is empty); run under xvfb-run");
        QVERIFY(m_emulators.isValid());
        if (!inOwnNetwork())
            qWarning("no network namespace of the test's own: the emulators listen on ports chosen at random");
    }

    void protocol_data()
    {
        QTest::addColumn<QString>("emulator");
        QTest::newRow("RetroArch") << QStringLiteral("RetroArch");
        QTest::newRow("FCEUX") << QStringLiteral("FCEUX");
        QTest::newRow("Mesen 2") << QStringLiteral("Mesen 2");
    }

    // What every client relies on: the replies' exact words, several commands in
    // one datagram, a read of each memory whole, writes that land in the
    // emulator's memory and nowhere else.
    void protocol()
    {
        QFETCH(QString, emulator);
        const auto run = start(emulator);
        VERIFY_ANSWERING(run);
        LiveClient client(run->port());
        QCOMPARE(client.ask("VERSION"), QByteArray("1.14.0\n"));
        const QByteArray status = client.ask("GET_STATUS");
        if (isBridge(emulator))
            QCOMPARE(status, "GET_STATUS PLAYING nes," + kGame.toUtf8() + ",emulator=" + emulator.toUtf8() + "\n");
        else
            QVERIFY2(QRegularExpression(QStringLiteral("^GET_STATUS PLAYING nes,Super Mario Bros\\. 3 \\(test\\),"
                                                       "crc32=[0-9a-f]{1,8}\n$"))
                         .match(QString::fromLatin1(status))
                         .hasMatch(),
                     status.constData());
        if (isBridge(emulator)) {
            const QByteArray printed = readFile(folder(emulator) + QStringLiteral("/printed"));
            QVERIFY2(printed.contains(emulator.toUtf8() + " is listening for Quillborne on 127.0.0.1:" +
                                      QByteArray::number(run->port()) + " (UDP)."),
                     printed.constData());
            // The loopback alone, never every interface as RetroArch's own server.
            QCOMPARE(boundAddresses(run->port()), QStringList{QStringLiteral("0100007F")});
        }

        // One datagram, one reply per line in order; an unknown command none.
        const QList<QByteArray> replies = client.exchange("VERSION\nFOO 1\nREAD_CORE_MEMORY 736 2\nGET_STATUS", 4, 1000);
        QCOMPARE(replies, (QList<QByteArray>{"1.14.0\n", "READ_CORE_MEMORY 736 05 30\n", status}));
        // The address echoed as RetroArch prints it; a read stops at its memory's end.
        QCOMPARE(client.ask("READ_CORE_MEMORY 07D80 3"), QByteArray("READ_CORE_MEMORY 7d80 00 01 02\n"));
        QCOMPARE(client.ask("READ_CORE_MEMORY 7fe 9"), QByteArray("READ_CORE_MEMORY 7fe F9 F8\n"));
        QCOMPARE(client.ask("READ_CORE_MEMORY 7FFE 1024"), QByteArray("READ_CORE_MEMORY 7ffe 81 80\n"));

        QByteArray expected = cartridgeMemories();
        if (emulator == QLatin1String("RetroArch")) {
            // The core's copies of lives and coins.
            expected[offsetOf(0x07F0)] = 5;
            expected[offsetOf(0x7FF0)] = 42;
        }
        const QByteArray before = client.memories();
        if (emulator == QLatin1String("FCEUX")) {
            // The cartridge's own $0000-$01FF, as FCEUX holds it.
            const QByteArray dump = emulatorDump(emulator);
            QCOMPARE(dump.size(), 0x2800);
            expected.replace(0, 0x200, dump.left(0x200));
        }
        COMPARE_MEMORIES(before, expected);
        if (isBridge(emulator))
            COMPARE_MEMORIES(emulatorDump(emulator), expected);

        const QList<QByteArray> written = client.exchange("WRITE_CORE_MEMORY 0 A1\n"
                                                          "WRITE_CORE_MEMORY 7ff b2\n"
                                                          "WRITE_CORE_MEMORY 736 9\n"
                                                          "WRITE_CORE_MEMORY 7D80 0E 0D 0C\n"
                                                          "WRITE_CORE_MEMORY 7da2 4D\n"
                                                          "WRITE_CORE_MEMORY 6000 C3\n"
                                                          "WRITE_CORE_MEMORY 7fff 01 02 03",
                                                          7);
        QCOMPARE(written, (QList<QByteArray>{"WRITE_CORE_MEMORY 0 1\n", "WRITE_CORE_MEMORY 7ff 1\n",
                                             "WRITE_CORE_MEMORY 736 1\n", "WRITE_CORE_MEMORY 7d80 3\n",
                                             "WRITE_CORE_MEMORY 7da2 1\n", "WRITE_CORE_MEMORY 6000 1\n",
                                             "WRITE_CORE_MEMORY 7fff 1\n"}));
        expected[offsetOf(0x0000)] = char(0xA1);
        expected[offsetOf(0x07FF)] = char(0xB2);
        expected[offsetOf(0x0736)] = 9;
        expected[offsetOf(0x7D80)] = 0x0E;
        expected[offsetOf(0x7D81)] = 0x0D;
        expected[offsetOf(0x7D82)] = 0x0C;
        expected[offsetOf(0x7DA2)] = 77;
        expected[offsetOf(0x6000)] = char(0xC3);
        expected[offsetOf(0x7FFF)] = 1;
        if (emulator == QLatin1String("RetroArch")) {
            QVERIFY(waitFor(client, 0x7FF0, 77));
            expected[offsetOf(0x07F0)] = 9;
            expected[offsetOf(0x7FF0)] = 77;
        }
        COMPARE_MEMORIES(client.memories(), expected);
        if (isBridge(emulator))
            COMPARE_MEMORIES(emulatorDump(emulator), expected);
    }

    void refusals_data() { protocol_data(); }

    // Nothing outside the two memories is read or written: above all not $8000 and
    // up, where FCEUX's writes switch the cartridge's banks.
    void refusals()
    {
        QFETCH(QString, emulator);
        const auto run = start(emulator);
        VERIFY_ANSWERING(run);
        LiveClient client(run->port());
        const QByteArray before = client.memories();
        QCOMPARE(before.size(), 0x2800);
        const QByteArray dumped = isBridge(emulator) ? emulatorDump(emulator) : QByteArray();

        const QList<QByteArray> requests{"READ_CORE_MEMORY 800 1",    "READ_CORE_MEMORY 1fff 1",
                                         "READ_CORE_MEMORY 5fff 2",   "READ_CORE_MEMORY 8000 1",
                                         "READ_CORE_MEMORY FFFF 1",   "READ_CORE_MEMORY 10736 1",
                                         "WRITE_CORE_MEMORY 8000 01", "WRITE_CORE_MEMORY a001 80",
                                         "WRITE_CORE_MEMORY 5fff 01 02", "WRITE_CORE_MEMORY 800 01",
                                         "WRITE_CORE_MEMORY 16000 01"};
        for (const QByteArray &request : requests) {
            const QList<QByteArray> words = request.split(' ');
            const QByteArray echoed = QByteArray::number(words[1].toUInt(nullptr, 16), 16);
            QCOMPARE(client.ask(request), words[0] + ' ' + echoed + " -1 no descriptor for address\n");
        }
        COMPARE_MEMORIES(client.memories(), before);
        if (isBridge(emulator))
            COMPARE_MEMORIES(emulatorDump(emulator), dumped);
    }

    void bridgeLines_data()
    {
        QTest::addColumn<QString>("emulator");
        QTest::newRow("FCEUX") << QStringLiteral("FCEUX");
        QTest::newRow("Mesen 2") << QStringLiteral("Mesen 2");
    }

    // A line that is not one of the four commands exactly gets no reply and
    // writes nothing; so does every line of a datagram longer than RetroArch reads.
    void bridgeLines()
    {
        QFETCH(QString, emulator);
        const auto run = start(emulator);
        VERIFY_ANSWERING(run);
        LiveClient client(run->port());
        const QByteArray before = emulatorDump(emulator);
        QCOMPARE(before.size(), 0x2800);

        const QList<QByteArray> lines{"WRITE_CORE_MEMORY 736 1FF",
                                      "WRITE_CORE_MEMORY 736 0x09",
                                      "WRITE_CORE_MEMORY 736 09 zz",
                                      "WRITE_CORE_MEMORY 736 09\t0A",
                                      "WRITE_CORE_MEMORY 736,09",
                                      "WRITE_CORE_MEMORY 123456789 09",
                                      "WRITE_CORE_MEMORY",
                                      "WRITE_CORE_MEMORY 736 " + QByteArray("09 ").repeated(400),
                                      "READ_CORE_MEMORY 736",
                                      "READ_CORE_MEMORY 736 x",
                                      "READ_CORE_MEMORY 736 -1",
                                      "READ_CORE_MEMORY -736 1",
                                      "READ_CORE_MEMORY 123456789 1",
                                      "READ_CORE_MEMORY 736 12345678901",
                                      "GET_STATUSX",
                                      "VERSION\r",
                                      "version",
                                      " VERSION",
                                      "QUIT"};
        for (const QByteArray &line : lines)
            QCOMPARE(client.exchange(line + "\nVERSION", 2, 300), QList<QByteArray>{"1.14.0\n"});
        const QByteArray tooLong = "WRITE_CORE_MEMORY 736 09\nVERSION\n" + QByteArray(2048, ' ');
        QCOMPARE(client.exchange(tooLong, 1, 500), QList<QByteArray>());
        QCOMPARE(client.ask("VERSION"), QByteArray("1.14.0\n"));
        COMPARE_MEMORIES(emulatorDump(emulator), before);
    }

    // A flood of requests is served a part each frame, never so much at once that
    // the game stalls or Mesen 2 stops the script: 300 reads of the whole work
    // RAM, then VERSION, all answered in turn.
    void flood()
    {
        const auto run = start(QStringLiteral("Mesen 2"));
        VERIFY_ANSWERING(run);
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        const QByteArray reads = QByteArray("READ_CORE_MEMORY 6000 8192\n").repeated(75); // within 2047 bytes
        for (int i = 0; i < 4; ++i)
            socket.writeDatagram(i < 3 ? reads : reads + "VERSION", QHostAddress::LocalHost, run->port());
        QElapsedTimer waited;
        waited.start();
        bool answered = false;
        int whole = 0;
        while (!answered && waited.elapsed() < 60000 && socket.waitForReadyRead(5000)) {
            while (socket.hasPendingDatagrams()) {
                const QByteArray reply = socket.receiveDatagram().data();
                answered = answered || reply == "1.14.0\n";
                whole += reply.startsWith("READ_CORE_MEMORY 6000 ") && reply.size() == 22 + 3 * 8192;
            }
        }
        if (!answered)
            QFAIL(run->stop().constData());
        QVERIFY(whole > 0);
        QCOMPARE(LiveClient(run->port()).ask("VERSION"), QByteArray("1.14.0\n"));
    }

    void romNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("none") << QString() << QByteArray("GET_STATUS CONTENTLESS");
        QTest::newRow("control characters") << QStringLiteral("Mario 3\n\tREAD_CORE_MEMORY 0 1\r")
                                            << QByteArray("GET_STATUS PLAYING nes,Mario 3??READ_CORE_MEMORY 0 1?,"
                                                          "emulator=Mesen 2\n");
        QTest::newRow("long") << QString(300, QLatin1Char('M'))
                              << "GET_STATUS PLAYING nes," + QByteArray(255, 'M') + ",emulator=Mesen 2\n";
    }

    // The ROM's name goes into a one-line reply as plain text: none is no game,
    // as RetroArch says it; control characters do not pass, nor a name without end.
    void romNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, status);
        const auto run = start(QStringLiteral("Mesen 2"), name);
        VERIFY_ANSWERING(run);
        QCOMPARE(LiveClient(run->port()).ask("GET_STATUS"), status);
    }

    // The test core's frame: a write reaches the machine (it copies lives and
    // coins), and a byte the game writes again does not hold.
    void gameAnswersWrites()
    {
        const auto run = start(QStringLiteral("RetroArch"));
        VERIFY_ANSWERING(run);
        LiveClient client(run->port());
        QCOMPARE(client.exchange("WRITE_CORE_MEMORY 736 0C\nWRITE_CORE_MEMORY 746 06\nWRITE_CORE_MEMORY 7da2 63", 3),
                 (QList<QByteArray>{"WRITE_CORE_MEMORY 736 1\n", "WRITE_CORE_MEMORY 746 1\n",
                                    "WRITE_CORE_MEMORY 7da2 1\n"}));
        QVERIFY(waitFor(client, 0x07F0, 12));
        QCOMPARE(client.read(0x7FF0, 1), QByteArray(1, 99));
        QCOMPARE(client.read(0x0736, 1), QByteArray(1, 12));
        QCOMPARE(client.read(0x0746, 1), QByteArray(1, 3));
    }

    // Debian's Nestopia core declares no memory map: RetroArch refuses every
    // memory command in those words.
    void noMemoryMap()
    {
        const auto run = start(QStringLiteral("Nestopia"));
        VERIFY_ANSWERING(run);
        LiveClient client(run->port());
        const QByteArray status = client.ask("GET_STATUS");
        QVERIFY2(status.startsWith("GET_STATUS PLAYING nes,Super Mario Bros. 3 (test),crc32="), status.constData());
        QCOMPARE(client.ask("READ_CORE_MEMORY 736 1"), QByteArray("READ_CORE_MEMORY 736 -1 no memory map defined\n"));
        QCOMPARE(client.ask("READ_CORE_MEMORY 7da2 1"),
                 QByteArray("READ_CORE_MEMORY 7da2 -1 no memory map defined\n"));
        QCOMPARE(client.ask("WRITE_CORE_MEMORY 736 09"),
                 QByteArray("WRITE_CORE_MEMORY 736 -1 no memory map defined\n"));
    }

    // Mesen 2 preloads socket.core alone, and only with network access allowed:
    // the bridge asks for nothing else, and without it says which settings to turn on.
    void mesen2Preloads()
    {
        {
            const auto run = start(QStringLiteral("Mesen 2"));
            VERIFY_ANSWERING(run);
            QCOMPARE(readFile(folder(QStringLiteral("Mesen 2")) + QStringLiteral("/required")),
                     QByteArray("socket.core\n"));
        }
        const auto run = start(QStringLiteral("Mesen 2"), kGame, {QStringLiteral("--no-network")});
        const QString printedPath = folder(QStringLiteral("Mesen 2")) + QStringLiteral("/printed");
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(printedPath) && waited.elapsed() < 5000)
            QThread::msleep(20);
        const QByteArray printed = readFile(printedPath);
        QVERIFY2(printed.contains("\"Allow access to I/O and OS functions\" and \"Allow network access\""),
                 printed.constData());
        QVERIFY(!printed.contains("listening"));
        QCOMPARE(LiveClient(run->port()).ask("VERSION", 500), QByteArray());
    }

    void commandLine_data() { protocol_data(); }

    // quillborne --live: --print and --format show what the game holds, --set
    // writes exactly its fields (and the machine sees them), and a field the game
    // writes again every frame is named as not held.
    void commandLine()
    {
        QFETCH(QString, emulator);
        const auto run = start(emulator);
        VERIFY_ANSWERING(run);
        LiveClient client(run->port());

        Run printed = runProgram(live(run->port(), {QStringLiteral("--print")}));
        QVERIFY2(printed.exitCode == 0, printed.err.constData());
        QCOMPARE(printed.out, examplePrint);
        printed = runProgram(live(run->port(), {QStringLiteral("--format")}));
        QVERIFY2(printed.exitCode == 0, printed.err.constData());
        QCOMPARE(printed.out, "emulator=" + emulator.toUtf8() + "\ngame=" + kGame.toUtf8() + "\npaused=no\n");

        const QByteArray before = client.memories();
        QCOMPARE(before.size(), 0x2800);
        const Run set = runProgram(live(run->port(), {QStringLiteral("--set"), QStringLiteral("lives=9"),
                                                      QStringLiteral("item3=P-Wing"), QStringLiteral("coins=77")}));
        QVERIFY2(set.exitCode == 0, set.err.constData());
        QCOMPARE(set.err, QByteArray());
        QByteArray expected = before;
        expected[offsetOf(0x0736)] = 9;
        expected[offsetOf(0x7D82)] = 8;
        expected[offsetOf(0x7DA2)] = 77;
        if (emulator == QLatin1String("RetroArch")) {
            // The machine saw the write: the core copied lives and coins.
            QVERIFY(waitFor(client, 0x7FF0, 77));
            QVERIFY(waitFor(client, 0x07F0, 9));
            expected[offsetOf(0x07F0)] = 9;
            expected[offsetOf(0x7FF0)] = 77;
        }
        COMPARE_MEMORIES(client.memories(), expected);
        if (isBridge(emulator))
            COMPARE_MEMORIES(emulatorDump(emulator), expected);

        if (emulator != QLatin1String("RetroArch"))
            return;
        // The core writes the suit again every frame.
        const Run lost = runProgram(live(run->port(), {QStringLiteral("--set"), QStringLiteral("suit=Frog"),
                                                       QStringLiteral("coins=78")}));
        QCOMPARE(lost.exitCode, 1);
        QCOMPARE(lost.err, QByteArray("quillborne: suit did not hold: the game wrote it again.\n"));
        expected[offsetOf(0x7DA2)] = 78;
        QVERIFY(waitFor(client, 0x7FF0, 78));
        expected[offsetOf(0x7FF0)] = 78;
        COMPARE_MEMORIES(client.memories(), expected);
    }

    void otherGame_data() { protocol_data(); }

    // A game whose name is not this one's is read, but not written without --force.
    void otherGame()
    {
        QFETCH(QString, emulator);
        const QString other = QStringLiteral("Zelda II (test)");
        const auto run = start(emulator, other);
        VERIFY_ANSWERING(run);
        LiveClient client(run->port());
        const Run printed = runProgram(live(run->port(), {QStringLiteral("--print")}));
        QVERIFY2(printed.exitCode == 0, printed.err.constData());
        QCOMPARE(printed.out, examplePrint);
        const QByteArray before = client.memories();
        QCOMPARE(before.size(), 0x2800);
        const Run set = runProgram(live(run->port(), {QStringLiteral("--set"), QStringLiteral("lives=9")}));
        QCOMPARE(set.exitCode, 2);
        QVERIFY2(set.err.contains("\"" + other.toUtf8() + "\", which is not Super Mario Bros 3; nothing was written"),
                 set.err.constData());
        COMPARE_MEMORIES(client.memories(), before);
        if (isBridge(emulator))
            COMPARE_MEMORIES(emulatorDump(emulator), before);
    }

    // The failures that need a real emulator, or none, in the player's words.
    void commandLineFailures()
    {
        const quint16 port = freePort();
        const Run nobody = runProgram(live(port, {QStringLiteral("--print")}));
        QCOMPARE(nobody.exitCode, 1);
        QVERIFY2(nobody.err.contains("No emulator answers at 127.0.0.1:" + QByteArray::number(port)),
                 nobody.err.constData());
        QCOMPARE(nobody.out, QByteArray());

        // Mesen 2 with no game: the bridge says so as RetroArch does.
        {
            const auto run = start(QStringLiteral("Mesen 2"), QString());
            VERIFY_ANSWERING(run);
            const Run none = runProgram(live(run->port(), {QStringLiteral("--print")}));
            QCOMPARE(none.exitCode, 1);
            QVERIFY2(none.err.contains("runs no game"), none.err.constData());
            QCOMPARE(none.out, QByteArray());
        }

        const auto run = start(QStringLiteral("Nestopia"));
        VERIFY_ANSWERING(run);
        for (const QStringList &arguments :
             {QStringList{QStringLiteral("--print")}, QStringList{QStringLiteral("--set"), QStringLiteral("lives=9")}}) {
            const Run refused = runProgram(live(run->port(), arguments));
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains("no memory map defined") && refused.err.contains("FCEUmm or Mesen"),
                     refused.err.constData());
            QCOMPARE(refused.out, QByteArray());
        }
    }

    // In FCEUX loaded as it is, with no port named: RetroArch's 55355.
    void defaultPort()
    {
        if (!inOwnNetwork())
            QSKIP("port 55355 may be another's outside a network namespace of the test's own");
        const auto run = start(QStringLiteral("FCEUX"), kGame, {QStringLiteral("default-port")});
        VERIFY_ANSWERING(run);
        const QByteArray printed = readFile(folder(QStringLiteral("FCEUX")) + QStringLiteral("/printed"));
        QVERIFY2(printed.contains("FCEUX is listening for Quillborne on 127.0.0.1:55355 (UDP)."), printed.constData());
    }
};

QTEST_GUILESS_MAIN(TestLive)
#include "tst_live.moc"
