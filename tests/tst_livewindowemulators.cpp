// SPDX-License-Identifier: GPL-3.0-or-later
// The window connected to the running game in the real emulators: RetroArch
// (Debian's) with the test core of tests/live/, the bridge quillborne-live.lua in
// Debian's FCEUX on the test cartridge and under lua5.4 with the Mesen 2 stand-in.
// The test core writes the suit again every frame, as a game may; FCEUX's starter
// script and the stand-in do so when the test asks. The whole test runs in a
// network namespace of its own (tests/live/in-netns.sh), where the window
// connects as the user does, to RetroArch's own port.
#include "EditorFixture.h"
#include "LiveRun.h"

#include <QTest>

#include <memory>

namespace {

constexpr int Lives = 0x0736;
constexpr int Coins = 0x7DA2;
constexpr int Item1 = 0x7D80;
constexpr int LivesCopy = 0x07F0; // the test core's copies
constexpr int CoinsCopy = 0x7FF0;

// How long the window may take to follow the game: RetroArch and the bridge
// answer between frames, which a loaded machine may space out.
constexpr int FollowMs = 10000;

bool isBridge(const QString &emulator)
{
    return emulator != QLatin1String("RetroArch");
}

QString item(int code)
{
    return itemTexts[code];
}

} // namespace

// With what the emulator and the bridge said, for a failure's message.
#define VERIFY_ANSWERING_SAYING(run, emulator)                                                       \
    do {                                                                                             \
        if (!(run)->waitUntilAnswering())                                                            \
            QFAIL(((run)->stop() + readFile(m_emulators.folder(emulator) + QStringLiteral("/printed")))   \
                      .constData());                                                                 \
    } while (false)

class TestLiveWindowEmulators : public QObject
{
    Q_OBJECT

    LiveEmulators m_emulators;

    // The port the window reaches: RetroArch's own where the network is the test's.
    static quint16 port() { return inOwnNetwork() ? 55355 : freePort(); }

    // As the user connects: Ctrl+L, to 127.0.0.1:55355. Without a network of the
    // test's own that port may be another's, and the window is told the emulator's.
    static void connectWindow(Editor &editor, quint16 emulatorPort)
    {
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        if (emulatorPort == 55355)
            QVERIFY(XServer::keyClick(XServer::Key::Char('l'), Qt::ControlModifier));
        else
            editor.form.ConnectToGameLater(LiveAddress{QStringLiteral("127.0.0.1"), emulatorPort, false});
        QTRY_COMPARE_WITH_TIMEOUT(editor.box("txtLives")->text(), QStringLiteral("5"), FollowMs);
    }

    // Both memories whole, through the command port and, for the bridge, as the
    // emulator itself holds them.
    bool sameMemories(const QString &emulator, LiveClient &client, const QByteArray &expected)
    {
        const QByteArray read = client.memories();
        if (read != expected) {
            qWarning("through the command port: %s", difference(read, expected).constData());
            return false;
        }
        if (!isBridge(emulator))
            return true;
        const QByteArray dumped = m_emulators.dump(emulator);
        if (dumped != expected) {
            qWarning("as the emulator holds them: %s", difference(dumped, expected).constData());
            return false;
        }
        return true;
    }

    // What the game holds once running: the cartridge's memories, the test core's
    // copies made, FCEUX's own $0000-$01FF (the cartridge's pointer and stack).
    QByteArray startingMemories(const QString &emulator)
    {
        QByteArray expected = cartridgeMemories();
        if (emulator == QLatin1String("RetroArch")) {
            expected[offsetOf(LivesCopy)] = 5;
            expected[offsetOf(CoinsCopy)] = 42;
        } else if (emulator == QLatin1String("FCEUX")) {
            const QByteArray dumped = m_emulators.dump(emulator);
            if (dumped.size() == expected.size())
                expected.replace(0, 0x200, dumped.left(0x200));
        }
        return expected;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_emulators.isValid());
        if (!inOwnNetwork())
            qWarning("no network namespace of the test's own: the emulators listen on ports chosen at random");
    }

    void followsAndSaves_data()
    {
        QTest::addColumn<QString>("emulator");
        QTest::newRow("RetroArch") << QStringLiteral("RetroArch");
        QTest::newRow("FCEUX") << QStringLiteral("FCEUX");
        QTest::newRow("Mesen 2") << QStringLiteral("Mesen 2");
    }

    // The window shows what the game holds and follows what is written there from
    // outside, except in a field the user has changed; Save writes what the user
    // changed and nothing else, and names a field the game wrote again.
    void followsAndSaves()
    {
        QFETCH(QString, emulator);
        const auto run = m_emulators.start(emulator, kGame, {}, port());
        VERIFY_ANSWERING_SAYING(run, emulator);
        // The suit goes back to the cartridge's every frame: the test core does so
        // itself, FCEUX's starter script and the Mesen 2 stand-in when told.
        if (isBridge(emulator))
            QVERIFY(writeFile(m_emulators.folder(emulator) + QStringLiteral("/every-frame"), "0746 03\n"));
        LiveClient client(run->port());
        QByteArray expected = startingMemories(emulator);
        QVERIFY(sameMemories(emulator, client, expected));

        Editor editor;
        editor.writeAnyway = false;
        connectWindow(editor, run->port());
        QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
        QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
        const QStringList cards{QStringLiteral("Mushroom"), QStringLiteral("None"), QStringLiteral("Star")};
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(editor.list(QStringLiteral("cbCard%1").arg(n))->currentText(), cards[n - 1]);
        for (int n = 1; n <= 28; ++n)
            QCOMPARE(editor.list(QStringLiteral("cbItem%1").arg(n))->currentText(), item((n - 1) % 14));
        QCOMPARE(editor.get<QPushButton>(QStringLiteral("cmdSave"))->accessibleDescription(),
                 QStringLiteral("Saves into the running game: %1, %2").arg(emulator, kGame));

        editor.userType("txtLives", QStringLiteral("9"));
        editor.userPick(QStringLiteral("cbItem3"), 6); // Flower to P-Wing
        // From outside: the coins and the second card, which the user left, and
        // the lives, which the user set.
        QCOMPARE(client.exchange("WRITE_CORE_MEMORY 7da2 0A\nWRITE_CORE_MEMORY 7d9d 02\nWRITE_CORE_MEMORY 736 03", 3),
                 (QList<QByteArray>{"WRITE_CORE_MEMORY 7da2 1\n", "WRITE_CORE_MEMORY 7d9d 1\n",
                                    "WRITE_CORE_MEMORY 736 1\n"}));
        QTRY_COMPARE_WITH_TIMEOUT(editor.box("txtCoins")->text(), QStringLiteral("10"), FollowMs);
        QCOMPARE(editor.list(QStringLiteral("cbCard2"))->currentText(), QStringLiteral("Flower"));
        QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
        QCOMPARE(editor.list(QStringLiteral("cbItem3"))->currentText(), QStringLiteral("P-Wing"));

        editor.save();
        QCOMPARE(editor.errors, QStringList());
        QCOMPARE(editor.questions, QStringList());
        expected[offsetOf(Coins)] = 10;
        expected[offsetOf(0x7D9D)] = 2;
        expected[offsetOf(Lives)] = 9;
        expected[offsetOf(Item1 + 2)] = 8;
        if (emulator == QLatin1String("RetroArch")) {
            // The machine saw the Save's lives and the coins written from outside.
            QVERIFY(waitForByte(client, LivesCopy, 9));
            QVERIFY(waitForByte(client, CoinsCopy, 10));
            expected[offsetOf(LivesCopy)] = 9;
            expected[offsetOf(CoinsCopy)] = 10;
        }
        QVERIFY(sameMemories(emulator, client, expected));
        QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
        QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("10"));

        // The suit, which the game writes again, is named.
        editor.userPick(QStringLiteral("cbSuit"), 1); // Racoon to Frog Suit
        editor.save();
        QCOMPARE(editor.errors, QStringList{QStringLiteral(
                                    "The game wrote again what the Save had written, so it did not hold: Suit.")});
        QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
        QVERIFY(sameMemories(emulator, client, expected));
        QCOMPARE(editor.questions, QStringList());
    }

    void saveLeavesTheGamesLaterWrites_data() { followsAndSaves_data(); }

    // What the game writes between the window's last look and the Save's write
    // stays, but in a field the user set: the write comes while the Save asks
    // about another game's name, when the window looks at the game no more.
    void saveLeavesTheGamesLaterWrites()
    {
        QFETCH(QString, emulator);
        const QString other = QStringLiteral("Zelda II (test)");
        const auto run = m_emulators.start(emulator, other, {}, port());
        VERIFY_ANSWERING_SAYING(run, emulator);
        LiveClient client(run->port());
        QByteArray expected = startingMemories(emulator);
        QVERIFY(sameMemories(emulator, client, expected));

        Editor editor;
        connectWindow(editor, run->port());
        editor.userType("txtLives", QStringLiteral("9"));
        QList<QByteArray> written;
        TfrmSMB3::SetQuestionHook([&](const QString &question) {
            editor.questions << question;
            written = client.exchange(
                "WRITE_CORE_MEMORY 7da2 0A\nWRITE_CORE_MEMORY 7d80 08\nWRITE_CORE_MEMORY 736 03", 3);
            return true;
        });
        editor.save();
        QCOMPARE(written, (QList<QByteArray>{"WRITE_CORE_MEMORY 7da2 1\n", "WRITE_CORE_MEMORY 7d80 1\n",
                                             "WRITE_CORE_MEMORY 736 1\n"}));
        QCOMPARE(editor.questions,
                 QStringList{QStringLiteral("The game %1 runs, %2, is not Super Mario Bros 3 by its name. Writing the "
                                            "status into another game can destroy what it keeps there, its saved "
                                            "games too. Write into it anyway?")
                                 .arg(emulator, other)});
        QCOMPARE(editor.errors, QStringList());
        expected[offsetOf(Coins)] = 10;
        expected[offsetOf(Item1)] = 8;
        expected[offsetOf(Lives)] = 9;
        if (emulator == QLatin1String("RetroArch")) {
            QVERIFY(waitForByte(client, LivesCopy, 9));
            QVERIFY(waitForByte(client, CoinsCopy, 10));
            expected[offsetOf(LivesCopy)] = 9;
            expected[offsetOf(CoinsCopy)] = 10;
        }
        QVERIFY(sameMemories(emulator, client, expected));
        // Read back after the write: the window shows what the game holds.
        QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("10"));
        QCOMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("P-Wing"));
        QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
    }
};

QUILLBORNE_TEST_MAIN(TestLiveWindowEmulators)
#include "tst_livewindowemulators.moc"
