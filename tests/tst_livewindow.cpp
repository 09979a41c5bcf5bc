// SPDX-License-Identifier: GPL-3.0-or-later
// The window connected to the running game: through a game that lives in the
// test (both of its memories, what the emulator says it runs, and the game's own
// writes), as the window meets it through its game maker, and through the
// program's own client against a stand-in for RetroArch's command port.
#include "EditorFixture.h"
#include "ExampleStatus.h"
#include "GradientCaption.h"
#include "LiveStandIn.h"
#include "ModalAnswer.h"
#include "RunningGame.h"
#include "SaveStateFixture.h"
#include "StartUp.h"
#include "StreamErrors.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Lives and Suit lie in console RAM, the other three in work RAM. Item1 is the first of 28 item
// bytes, and $7D80 + 28 = $7D9C is where the three cards follow on.
constexpr int Lives = 0x0736;
constexpr int Suit = 0x0746;
constexpr int Coins = 0x7DA2;
constexpr int Card1 = 0x7D9C;
constexpr int Item1 = 0x7D80;

// TestGame throws this very text, and the tests compare the window's errors and tooltip with it,
// so both sides change together.
const QString noAnswer = QStringLiteral("No emulator answers at 127.0.0.1:55355.");

// The machine the emulator runs: console RAM $0000-$07FF, work RAM $6000-$7FFF.
struct Machine
{
    QByteArray ram = QByteArray(0x800, '\0');
    QByteArray work = QByteArray(0x2000, '\0');
    QString emulator = QStringLiteral("RetroArch");
    QString game = QStringLiteral("Super Mario Bros. 3 (USA)");
    bool answers = true;
    // What the game writes between the window's last look and the Save's check.
    std::function<void(Machine &)> beforeCheck;
    // What the game writes between the Save's check and its writes.
    std::function<void(Machine &)> beforeWrite;
    // A byte the game writes again every frame.
    std::optional<std::pair<int, char>> everyFrame;
    // Counts only the looks that were answered; a refused one goes into failures.
    int readAlls = 0;
    int otherExchanges = 0; // every exchange but readAll
    int failures = 0;
    int games = 0; // the window's games alive

    // Maps a console address to its byte: $7D80 becomes work[0x1D80], $0736 becomes ram[0x736].
    // Nothing is checked, so the address must lie in one of the two ranges. The char may be
    // signed, so readers cast it to quint8 before comparing.
    char &at(int address) { return address >= 0x6000 ? work[address - 0x6000] : ram[address]; }

    // The example status: lives 5, Racoon Suit, coins 42, cards Mushroom, None,
    // Star, items cycling through all 14 entries.
    Machine()
    {
        // Fills the memory with a pattern (7, 38, 69 and so on) in place of zeros, so that a byte
        // written to the wrong address shows up when whole memories are compared.
        for (int i = 0; i < ram.size(); ++i)
            ram[i] = static_cast<char>((i * 31 + 7) % 251);
        for (int i = 0; i < work.size(); ++i)
            work[i] = static_cast<char>((i * 17 + 3) % 253);
        // The example status goes in after the pattern, which would otherwise overwrite it.
        putExampleConsoleRam(ram, 0);
        putExampleWorkRam(work, 0);
    }
};

// A running game made of a Machine shared with the test, so the test can change the memory under
// it and inspect it afterwards. Whatever would cost a round trip to the emulator goes through
// exchange(), which counts it or throws. Values given to write() wait in a queue until finish()
// puts them into memory, and notHeld() then tells which of them are no longer there.
class TestGame final : public RunningGame
{
public:
    explicit TestGame(std::shared_ptr<Machine> machine)
        : m(std::move(machine))
    {
        // Paired with the destructor, so the count shows whether the window has let go of its
        // game.
        ++m->games;
    }
    ~TestGame() override { --m->games; }

    // Asks first and stores after, so a game that does not answer leaves the names as they were.
    // The names are a snapshot: a change to the machine's game is seen only at the next call.
    void connectToGame() override
    {
        exchange(false);
        m_emulator = m->emulator;
        m_game = m->game;
    }
    QString emulator() const override { return m_emulator; }
    QString gameName() const override { return m_game; }
    // A simple test that is enough for the names used here: both Super Mario Bros. 3 names pass
    // and the Zelda one does not.
    bool namesThisGame() const override { return m_game.contains(QLatin1String("Mario")) && m_game.contains(QLatin1Char('3')); }
    // Takes one exchange for all fields and keeps the result for read(). The values come in the
    // order of Status::fields().
    std::vector<int> readAll() override
    {
        exchange(true);
        m_read = holds();
        return *m_read;
    }
    // Compares the memory with what the last finish() wrote. If 77 went to Lives and the game put
    // 4 back, Lives is in the list; fields that were not written are not looked at.
    std::vector<const Status::Field *> notHeld() override
    {
        exchange(false);
        std::vector<const Status::Field *> fields;
        for (const auto &[field, value] : m_written) {
            if (static_cast<quint8>(m->at(field->address)) != value)
                fields.push_back(field);
        }
        return fields;
    }

    QString target() const override { return QStringLiteral("the running game: %1, %2").arg(m_emulator, m_game); }
    QString format() const override { return m_emulator; }
    // Reads everything on first use and answers from that copy afterwards. The index is the
    // distance of the field from the first one, so the argument must be an element of
    // Status::fields() itself and not a copy of one.
    int read(const Status::Field &field) override
    {
        if (!m_read)
            readAll();
        return (*m_read)[static_cast<std::size_t>(&field - Status::fields().data())];
    }
    // Gives the current bytes of the fields asked for, in the order asked. The hook runs before
    // they are taken, so the caller sees what the game has just written.
    std::vector<int> checkWritable(const std::vector<const Status::Field *> &fields, bool) override
    {
        // The hook is taken out before it is called, so it runs for one check only and a later
        // Save meets no further change.
        if (m->beforeCheck)
            std::exchange(m->beforeCheck, {})(*m);
        exchange(false);
        std::vector<int> found;
        for (const Status::Field *field : fields)
            found.push_back(static_cast<quint8>(m->at(field->address)));
        return found;
    }
    // There is no file behind a running game, so nothing is backed up and the path stays empty.
    void keepBackup() override {}
    QString backupPath() const override { return QString(); }
    bool writesInPlace() const override { return false; }
    // Only queues the value; the memory is untouched until finish(). A value that does not fit a
    // byte is dropped.
    void write(const Status::Field &field, int value) override
    {
        if (value >= 0 && value <= 255)
            m_writes.emplace_back(&field, value);
    }
    void finish() override
    {
        // Runs after checkWritable() has given its values and before any byte is stored, which
        // makes the gap between check and write testable.
        if (m->beforeWrite)
            std::exchange(m->beforeWrite, {})(*m);
        // With nothing queued there is no exchange, and the record of the previous write stays.
        if (m_writes.empty())
            return;
        // Throws before the loop if the game does not answer, so either all queued bytes are
        // written or none.
        exchange(false);
        for (const auto &[field, value] : m_writes)
            m->at(field->address) = static_cast<char>(value);
        // The queue becomes the record notHeld() compares with and is left empty for the next
        // Save.
        m_written = std::exchange(m_writes, {});
        // Comes after the writes so that the game has the last word: a Lives of 77 just stored
        // becomes 4 again.
        if (m->everyFrame)
            m->at(m->everyFrame->first) = m->everyFrame->second;
    }

private:
    // Every contact with the machine passes here. A refused one is counted as a failure and throws
    // before the counters of answered exchanges move.
    void exchange(bool readAll)
    {
        if (!m->answers) {
            ++m->failures;
            throw EReadError(noAnswer);
        }
        // The condition picks the counter itself and not its value, so the increment lands in the
        // machine.
        ++(readAll ? m->readAlls : m->otherExchanges);
    }
    std::vector<int> holds() const
    {
        std::vector<int> bytes;
        for (const Status::Field &field : Status::fields())
            bytes.push_back(static_cast<quint8>(m->at(field.address)));
        return bytes;
    }

    std::shared_ptr<Machine> m;
    QString m_emulator;
    QString m_game;
    // Empty until the first look, which is how read() knows that it must fetch.
    std::optional<std::vector<int>> m_read;
    // Both lists point into Status::fields(), so they rely on its elements staying where they are.
    std::vector<std::pair<const Status::Field *, int>> m_writes;
    std::vector<std::pair<const Status::Field *, int>> m_written;
};

// The editor with the machine in place of the emulator, connected to it.
class LiveEditor : public Editor
{
public:
    LiveEditor()
    {
        // The maker is set for the whole form class, not for one window. It notes the address the
        // window asks for and hands out a game on this editor's machine.
        TfrmSMB3::SetGameMaker([this](const LiveAddress &address) {
            addresses.push_back(address);
            return std::make_unique<TestGame>(machine);
        });
    }
    // Runs before the machine and the form are destroyed, so the maker cannot be called with a
    // dead editor. Once it is empty, a plain Editor uses the program's own client.
    ~LiveEditor() { TfrmSMB3::SetGameMaker({}); }

    // Meant for a machine nobody has read yet, since it waits for the count to be exactly 1. The
    // machine has to answer; a test with a silent one calls ConnectToGameLater itself.
    void connect()
    {
        form.ConnectToGameLater();
        QTRY_COMPARE(machine->readAlls, 1);
    }
    // Once the window has looked at the game again, after a change there.
    void followed()
    {
        // The count goes up when a look begins, before the window has used what it read. Waiting
        // for two more (from 3 to 5) means that the first new look has been shown in full.
        const int seen = machine->readAlls;
        QTRY_VERIFY(machine->readAlls > seen + 1);
    }

    // Shared with the games, so the test can still inspect the memory after the window has dropped
    // its game.
    std::shared_ptr<Machine> machine = std::make_shared<Machine>();
    std::vector<LiveAddress> addresses;
};

QString saveTip(const Editor &editor)
{
    return editor.get<QPushButton>(QStringLiteral("cmdSave"))->accessibleDescription(); // the tooltip, as plain text
}

} // namespace

// Drives the real window as a user would and compares the whole memory of the game afterwards, so
// a stray write fails a test as surely as a missing one. Tests with a LiveEditor put a TestGame
// behind the window and can act between the steps of a Save. The commandPort tests use a plain
// Editor, whose own client talks to a LiveStandIn, and the last test starts the program itself.
// The window looks at the game from the event loop, so results are awaited with QTRY_ macros after
// a change.
class TestLiveWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the slots in this order. A slot ending in _data is not a test: it fills the
    // table for the one named before the suffix.
    void connectsFromTheSystemMenu_data();
    void connectsFromTheSystemMenu();
    void saveWritesWhatTheUserChanged_data();
    void saveWritesWhatTheUserChanged();
    void windowFollowsTheGame();
    void fieldThatDidNotHoldIsNamed();
    void lostGameKeepsTheValues();
    void emulatorStartedLaterIsFollowed();
    void otherGameIsAskedAbout_data();
    void otherGameIsAskedAbout();
    void otherGameQuestionIsPlainAndSaysNoByDefault();
    void gameLoadedWhileAskedIsAskedAbout();
    void loadGoesBackToFiles();
    void liveAtStartConnectsOnceShown();
    void commandPortEndToEnd();
    void commandPortFieldThatDidNotHold();
    void commandPortGone();
    void commandPortOtherGame();
    void programStartedWithLiveFollowsTheGame();
};

void TestLiveWindow::connectsFromTheSystemMenu_data()
{
    QTest::addColumn<bool>("byKey"); // else the menu Alt+Space opens
    QTest::newRow("Ctrl+L") << true;
    QTest::newRow("the system menu") << false;
}

// Both ways in must end in the same state, so all checks after the branch are shared.
void TestLiveWindow::connectsFromTheSystemMenu()
{
    QFETCH(bool, byKey);
    // From a save state loaded: the game takes its place.
    SaveStateFixture file;
    QByteArray state = exampleState(file);
    // The file says 9 and the machine 5, so the lives box shows which of the two the window took
    // its values from.
    state[1875] = 9; // lives
    file.write(state);
    LiveEditor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.load(file.path());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
    QMenu *menu = editor.get<TGradientCaption>(QStringLiteral("RxGradientCaption1"))->SystemMenu();
    if (byKey) {
        QVERIFY(XServer::keyClick(XServer::Key::Char('l'), Qt::ControlModifier));
    } else {
        QVERIFY(XServer::keyClick(XServer::Key::Char(' '), Qt::AltModifier));
        // The menu has to be on screen before the click, which is aimed at the place of the entry
        // in it.
        QTRY_VERIFY(menu->isVisible());
        QAction *entry = editor.form.findChild<QAction *>(QStringLiteral("mnuConnect"));
        QVERIFY(menu->actions().contains(entry));
        QCOMPARE(entry->text(), QStringLiteral("Connect to the running game"));
        QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }
    QTRY_COMPARE(editor.machine->readAlls, 1);
    QCOMPARE(editor.addresses.size(), std::size_t(1));
    // No address was given, so the window must have asked for the default one.
    QCOMPARE(editor.addresses[0].host, QStringLiteral("127.0.0.1"));
    QCOMPARE(editor.addresses[0].port, quint16(55355));

    for (const QString &name : statusControls)
        QVERIFY2(editor.get(name)->isEnabled(), qPrintable(name));
    QVERIFY(editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Racoon Suit"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.list(QStringLiteral("cbCard3"))->currentText(), QStringLiteral("Star"));
    QCOMPARE(editor.list(QStringLiteral("cbItem14"))->currentText(), QStringLiteral("Music Box"));
    QCOMPARE(saveTip(editor), QStringLiteral("Saves into the running game: RetroArch, Super Mario Bros. 3 (USA)"));
    // An empty tooltip means that the field was read; a field without a value says so there.
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(), QString());
    // The copies are a save state's: the game has none.
    Q_EMIT menu->aboutToShow();
    // The signal is emitted by hand, so the entry is checked as it would be on opening the menu,
    // with no menu to close again.
    QVERIFY(!editor.form.findChild<QAction *>(QStringLiteral("mnuCopies"))->isEnabled());
    QCOMPARE(editor.errors, QStringList());
}

void TestLiveWindow::saveWritesWhatTheUserChanged_data()
{
    QTest::addColumn<bool>("sameField"); // the game writes the coins the user set
    QTest::addColumn<bool>("afterCheck"); // between the Save's check and its writes, else before the check
    QTest::newRow("the game changes other fields") << false << false;
    QTest::newRow("the game changes the coins the user set too") << true << false;
    QTest::newRow("the game changes other fields after the check") << false << true;
    QTest::newRow("the game changes the coins the user set after the check") << true << true;
}

// Between the window's last look and the Save, the game writes: what the user
// did not change is left as the game has it now, what the user set is written.
void TestLiveWindow::saveWritesWhatTheUserChanged()
{
    // The hook is armed after the user's edits, so the window has not seen the game's changes when
    // Save is pressed. Lives and item 5 are set by the user in every row, the coins only in the
    // sameField rows.
    QFETCH(bool, sameField);
    QFETCH(bool, afterCheck);
    LiveEditor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    editor.userType("txtLives", QStringLiteral("77"));
    editor.userPick(QStringLiteral("cbItem5"), 4); // Frog to P-Wing
    if (sameField)
        editor.userType("txtCoins", QStringLiteral("12"));

    // Copied after connecting and before the Save, then changed byte by byte below to what should
    // result.
    Machine expected = *editor.machine;
    (afterCheck ? editor.machine->beforeWrite : editor.machine->beforeCheck) = [](Machine &machine) {
        // One byte the user never touches in each memory, and the coins. Had Save written back all
        // fields as it last saw them, the item and the suit would return to their old values.
        machine.at(Item1) = 3; // Leaf
        machine.at(Coins) = 10;
        machine.at(Suit) = 6;
    };
    editor.save();

    expected.at(Item1) = 3;
    // The user's 12 wins over the game's 10, whether the game wrote it before or after the check;
    // without an edit the 10 stays.
    expected.at(Coins) = sameField ? 12 : 10;
    expected.at(Suit) = 6;
    expected.at(Lives) = 77;
    // Item 5 is four bytes after item 1, at $7D84, and 8 is the code of the P-Wing.
    expected.at(Item1 + 4) = 8;
    QCOMPARE(editor.errors, QStringList());
    // A game with the right name and valid codes is written to without a question.
    QCOMPARE(editor.questions, QStringList());
    QCOMPARE(editor.machine->ram, expected.ram);
    QCOMPARE(editor.machine->work, expected.work);
    // The window shows what the game holds now.
    QCOMPARE(editor.box("txtCoins")->text(), sameField ? QStringLiteral("12") : QStringLiteral("10"));
    QCOMPARE(editor.list(QStringLiteral("cbSuit"))->currentText(), QStringLiteral("Hammer Suit"));
    QCOMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("Leaf"));

    // Nothing changed since: a second Save writes the same bytes.
    editor.save();
    // Both hooks emptied themselves on their first run, so the game writes nothing this time and
    // any difference would come from the Save.
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.machine->ram, expected.ram);
    QCOMPARE(editor.machine->work, expected.work);
}

// Every field the user has not changed follows the game, the box being edited
// keeps its cursor, and a look costs one exchange.
void TestLiveWindow::windowFollowsTheGame()
{
    LiveEditor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    editor.userType("txtCoins", QStringLiteral("77"));
    Editor::focus(editor.box("txtLives"));
    QLineEdit *lives = editor.box("txtLives")->findChild<QLineEdit *>();
    // Setting the text of a line edit moves its cursor to the end, so a cursor still at 0 after
    // the update shows that the window put it back or kept it.
    lives->setCursorPosition(0);
    // Taken after connecting, which has exchanges of its own. From here on the looks may raise
    // readAlls only.
    const int others = editor.machine->otherExchanges;

    editor.machine->at(Lives) = 35;
    editor.machine->at(Item1) = 8; // P-Wing
    // The user has already typed 77 here, so this change must not reach the box.
    editor.machine->at(Coins) = 10;
    // Only this field needs waiting for: one look brings all fields, so the others can be compared
    // right after it.
    QTRY_COMPARE(editor.list(QStringLiteral("cbItem1"))->currentText(), QStringLiteral("P-Wing"));
    QCOMPARE(lives->text(), QStringLiteral("35"));
    QCOMPARE(lives->cursorPosition(), 0);
    QVERIFY(editor.box("txtLives")->hasFocus());
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("77"));
    // Lets at least two more looks pass, so the unchanged count below covers repeated looks and
    // not just one.
    editor.followed();
    QCOMPARE(editor.machine->otherExchanges, others);
    QCOMPARE(editor.errors, QStringList());
}

void TestLiveWindow::fieldThatDidNotHoldIsNamed()
{
    LiveEditor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    // finish() stores the 77 and then this 4, so the Save itself succeeds and only the comparison
    // afterwards finds the difference.
    editor.machine->everyFrame = std::make_pair(Lives, char(4));
    editor.userType("txtLives", QStringLiteral("77"));
    editor.userType("txtCoins", QStringLiteral("12"));
    editor.save();

    // Coins were written in the same Save and held, so they must not be named.
    QCOMPARE(editor.errors, QStringList{QStringLiteral(
                                "The game wrote again what the Save had written, so it did not hold: Lives.")});
    QCOMPARE(editor.captions, QStringList{QStringLiteral("Quillborne")});
    // The box gives up the typed 77 for what the game really holds.
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("4"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("12"));
    // A new Machine will do, since the constructor fills every one with the same bytes.
    Machine expected;
    expected.at(Lives) = 4;
    expected.at(Coins) = 12;
    QCOMPARE(editor.machine->ram, expected.ram);
    QCOMPARE(editor.machine->work, expected.work);
}

// The emulator stops answering: the window keeps what it shows, Save says why it
// cannot write, and once the game answers again the window follows it.
void TestLiveWindow::lostGameKeepsTheValues()
{
    LiveEditor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    editor.userType("txtCoins", QStringLiteral("12"));
    editor.machine->answers = false;
    // Waits until a look has really failed; the checks below would pass too easily before that.
    QTRY_VERIFY(editor.machine->failures > 0);
    QCOMPARE(editor.errors, QStringList()); // a look that fails is quiet
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("12"));
    QCOMPARE(editor.list(QStringLiteral("cbItem14"))->currentText(), QStringLiteral("Music Box"));
    // The names from the time of the connection are still shown, though the game no longer
    // answers.
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(),
             QStringLiteral("Not read from the running game: RetroArch, Super Mario Bros. 3 (USA): Save leaves this "
                            "byte as it is"));
    const Machine before = *editor.machine;

    editor.save();
    QCOMPARE(editor.errors, QStringList{noAnswer});
    QCOMPARE(editor.machine->ram, before.ram);
    QCOMPARE(editor.machine->work, before.work);
    // The edit survives the failed Save, so the user need not type it again.
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("12"));

    // Both lines run before the event loop does, so the first look that is answered already sees
    // the 9.
    editor.machine->at(Lives) = 9;
    editor.machine->answers = true;
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("9"));
    // The edit is still the user's own after the game is back: the look brings the lives but
    // leaves the coins.
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("12"));
    editor.save();
    // Still the one entry from the failed Save, so the second Save added none.
    QCOMPARE(editor.errors, QStringList{noAnswer});
    Machine expected = before;
    expected.at(Lives) = 9;
    expected.at(Coins) = 12;
    QCOMPARE(editor.machine->ram, expected.ram);
    QCOMPARE(editor.machine->work, expected.work);
}

// Connected before the emulator answers: the failure is reported once, Save's
// tooltip says why, and the window shows the game once it answers.
void TestLiveWindow::emulatorStartedLaterIsFollowed()
{
    LiveEditor editor;
    // Set before the connection is asked for, so not even the first look succeeds. That is also
    // why connect() is not used: it waits for an answered look.
    editor.machine->answers = false;
    editor.form.ConnectToGameLater();
    QTRY_COMPARE(editor.errors, QStringList{noAnswer});
    // Save stays enabled, as the game may answer by the time it is pressed.
    QVERIFY(editor.get(QStringLiteral("cmdSave"))->isEnabled());
    QCOMPARE(saveTip(editor), QStringLiteral("Saves into the running game\nThe game could not be read: ") + noAnswer);
    // No game has been met yet, so the tooltip has no emulator or game name to give.
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(),
             QStringLiteral("Not read from the running game: Save leaves this byte as it is"));

    editor.machine->answers = true;
    QTRY_COMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(saveTip(editor), QStringLiteral("Saves into the running game: RetroArch, Super Mario Bros. 3 (USA)"));
    QCOMPARE(editor.get(QStringLiteral("txtLives"))->toolTip(), QString());
    // Later looks failed or succeeded without a word: the list holds just the first report.
    QCOMPARE(editor.errors, QStringList{noAnswer});
}

void TestLiveWindow::otherGameIsAskedAbout_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<bool>("foreignBytes"); // its coded bytes no codes of this game
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    const QString byName = QStringLiteral(
        "The game RetroArch runs, %1, is not Super Mario Bros 3 by its name. Writing the status into another game "
        "can destroy what it keeps there, its saved games too. Write into it anyway?");
    // The 32 bytes are one suit, three cards and 28 items.
    const QString byBytes = QStringLiteral(
        "The game RetroArch runs, %1, does not look like Super Mario Bros 3: 32 of its 32 suit, card and item "
        "bytes are no code of the game. Write into it anyway?");
    // The tags in the name must come through unchanged, as text.
    const QString zelda = QStringLiteral("<b>Zelda</b> II (USA)");
    // Each pair of rows has one cause only: these keep valid codes under another name, the last
    // two keep the right name over foreign bytes.
    QTest::newRow("another name, No") << zelda << false << false << byName.arg(zelda);
    QTest::newRow("another name, Yes") << zelda << false << true << byName.arg(zelda);
    const QString mario = QStringLiteral("Super Mario Bros. 3 (USA)");
    QTest::newRow("another game's bytes, No") << mario << true << false << byBytes.arg(mario);
    QTest::newRow("another game's bytes, Yes") << mario << true << true << byBytes.arg(mario);
}

void TestLiveWindow::otherGameIsAskedAbout()
{
    QFETCH(QString, game);
    QFETCH(bool, foreignBytes);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    LiveEditor editor;
    editor.machine->game = game;
    if (foreignBytes) {
        // Overwrites all 32 coded bytes with 0xE0, which stands in none of the lists. The lives
        // and coins are plain numbers and are left alone.
        for (int address : {Suit, Card1, Card1 + 1, Card1 + 2})
            editor.machine->at(address) = char(0xE0);
        for (int i = 0; i < 28; ++i)
            editor.machine->at(Item1 + i) = char(0xE0);
    }
    // The answer the fixture gives when the window asks.
    editor.writeAnyway = yes;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    const QString tip = QStringLiteral("Saves into the running game: RetroArch, %1").arg(game);
    // The doubt is already shown in the tooltip after connecting, before anything is written.
    QCOMPARE(saveTip(editor),
             foreignBytes ? tip + QStringLiteral(".\n32 of its 32 suit, card and item bytes lie outside their lists: "
                                                 "it may hold no status of Super Mario Bros 3")
                          : tip + QStringLiteral(".\nIts name is not Super Mario Bros 3's: Save asks before it writes"));
    editor.userType("txtLives", QStringLiteral("77"));
    const Machine before = *editor.machine;
    editor.save();

    // Exactly one question per Save, whatever the answer.
    QCOMPARE(editor.questions, QStringList{question});
    QCOMPARE(editor.errors, QStringList());
    Machine expected = before;
    // After a Yes only the edited field changes; the foreign bytes stay as they were. After a No
    // nothing does.
    if (yes)
        expected.at(Lives) = 77;
    QCOMPARE(editor.machine->ram, expected.ram);
    QCOMPARE(editor.machine->work, expected.work);
}

// The Yes was for the game asked about: another one loaded meanwhile, its bytes
// no codes of this game either, is asked about again.
void TestLiveWindow::gameLoadedWhileAskedIsAskedAbout()
{
    LiveEditor editor;
    for (int address : {Suit, Card1, Card1 + 1, Card1 + 2})
        editor.machine->at(address) = char(0xE0);
    for (int i = 0; i < 28; ++i)
        editor.machine->at(Item1 + i) = char(0xE0);
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    editor.userType("txtLives", QStringLiteral("77"));
    const Machine before = *editor.machine;
    QStringList asked;
    // Replaces the fixture's fixed answer, because here the answer has a side effect: the game
    // changes while the question is open.
    TfrmSMB3::SetQuestionHook([&](const QString &question) {
        asked << question;
        // The second question gets a No, so a correct Save writes nothing at all.
        if (asked.size() > 1)
            return false;
        editor.machine->game = QStringLiteral("Super Mario Bros. 3 (Europe)");
        return true;
    });
    editor.save();

    QCOMPARE(asked.size(), 2);
    // TestGame learns a new name only in connectToGame(), so the new name in this question shows
    // that Save asked the game again after the Yes.
    QVERIFY2(asked[1].startsWith(QStringLiteral("The game RetroArch runs, Super Mario Bros. 3 (Europe), does not look")),
             qPrintable(asked[1]));
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.machine->ram, before.ram);
    QCOMPARE(editor.machine->work, before.work);
}

void TestLiveWindow::otherGameQuestionIsPlainAndSaysNoByDefault()
{
    LiveEditor editor;
    // Takes the hook away, so Save opens a real message box, whose text format and default button
    // can be inspected.
    TfrmSMB3::SetQuestionHook({});
    editor.machine->game = QStringLiteral("<b>Zelda</b> II (USA)");
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    editor.userType("txtLives", QStringLiteral("77"));
    const Machine before = *editor.machine;
    QString text;
    bool plain = false;
    bool noByDefault = false;
    // Has to exist before the Save, which does not return while the box is open. The flags start
    // as false, so a box that never came cannot pass.
    const AnswerModal<QMessageBox> answer([&](QMessageBox &box) {
        text = box.text();
        plain = box.textFormat() == Qt::PlainText;
        noByDefault = box.defaultButton() == box.button(QMessageBox::No);
        // Return presses the default button, so the unchanged memory below confirms that it means
        // No.
        QTest::keyClick(&box, Qt::Key_Return);
    });
    editor.save();
    QVERIFY(answer.answeredInTime());
    QVERIFY(text.startsWith(QStringLiteral("The game RetroArch runs, <b>Zelda</b> II (USA), is not")));
    // As plain text the box shows the tags of the name and does not render them.
    QVERIFY(plain);
    QVERIFY(noByDefault);
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.machine->ram, before.ram);
    QCOMPARE(editor.machine->work, before.work);
}

// A confirmed Load ends the connection: Save writes into the file, and the game
// is followed no more.
void TestLiveWindow::loadGoesBackToFiles()
{
    SaveStateFixture file;
    const QByteArray state = exampleState(file);
    LiveEditor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.connect();
    // The game is compared with this copy at the end, to show that the later Save went into the
    // file alone.
    const Machine before = *editor.machine;
    editor.load(file.path());
    // The window has destroyed its game, so nothing is left that could look at the machine again.
    QCOMPARE(editor.machine->games, 0);
    QCOMPARE(saveTip(editor), QStringLiteral("Saves into %1 (NESten save state)").arg(file.path()));

    editor.userType("txtLives", QStringLiteral("77"));
    editor.save();
    QByteArray expected = state;
    // Byte 1875 of the save state holds the lives; every other byte must be as before.
    expected[1875] = 77;
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(file.bytes(), expected);
    QCOMPARE(editor.machine->ram, before.ram);
    QCOMPARE(editor.machine->work, before.work);
}

// --live=4711: the window connects to that port once it is on screen.
void TestLiveWindow::liveAtStartConnectsOnceShown()
{
    LiveEditor editor;
    // The last member is false because only a port was given, as LiveAddress::parse has it for a
    // bare port.
    ConnectOnceShown(editor.form, LiveAddress{QStringLiteral("127.0.0.1"), 4711, false});
    QTRY_COMPARE(editor.machine->readAlls, 1);
    QCOMPARE(editor.addresses.size(), std::size_t(1));
    QCOMPARE(editor.addresses[0].port, quint16(4711));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("42"));
    QCOMPARE(editor.errors, QStringList());
}

// Through the emulator's command port itself: the program's own client against
// a stand-in for RetroArch's.
void TestLiveWindow::commandPortEndToEnd()
{
    // Declared before the editor and so destroyed after it: the port stays open as long as the
    // window may use it.
    LiveStandIn port;
    Machine start;
    // The memories are set before the port opens, so the first read already finds the example
    // status.
    port.setMemories(start.ram, start.work);
    const LiveAddress address{QStringLiteral("127.0.0.1"), port.open(), false};
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.form.ConnectToGameLater(address);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(saveTip(editor), QStringLiteral("Saves into the running game: RetroArch, Super Mario Bros. 3 (test)"));
    editor.userType("txtLives", QStringLiteral("77"));
    editor.userPick(QStringLiteral("cbItem5"), 4); // Frog to P-Wing

    // The game changes a field the user has not, and one the user has.
    Machine theirs = start;
    // The coins are in work RAM and the lives in console RAM, so the change touches both memories.
    theirs.at(Coins) = 10;
    theirs.at(Lives) = 3;
    port.setMemories(theirs.ram, theirs.work);
    // The new coins show that the window has looked again, which gives meaning to the check that
    // the typed lives are still there.
    QTRY_COMPARE(editor.box("txtCoins")->text(), QStringLiteral("10"));
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("77"));
    editor.save();

    Machine expected = theirs;
    // The 77 replaces the game's 3, while its coins of 10 remain.
    expected.at(Lives) = 77;
    expected.at(Item1 + 4) = 8;
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(port.console(), expected.ram);
    QCOMPARE(port.work(), expected.work);
}

void TestLiveWindow::commandPortFieldThatDidNotHold()
{
    LiveStandIn port(LiveStandIn::Fault::Rewrites);
    Machine start;
    port.setMemories(start.ram, start.work);
    const LiveAddress address{QStringLiteral("127.0.0.1"), port.open(), false};
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.form.ConnectToGameLater(address);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("4"));
    editor.userType("txtLives", QStringLiteral("77"));
    editor.userType("txtCoins", QStringLiteral("12"));
    editor.save();
    QCOMPARE(editor.errors, QStringList{QStringLiteral(
                                "The game wrote again what the Save had written, so it did not hold: Lives.")});
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("4"));
    Machine expected = start;
    expected.at(Lives) = LiveStandIn::RewrittenLives;
    // The coins from the same Save are kept, so only the rewritten field is lost.
    expected.at(Coins) = 12;
    QCOMPARE(port.console(), expected.ram);
    QCOMPARE(port.work(), expected.work);
}

void TestLiveWindow::commandPortGone()
{
    // Held by pointer so that the port can be closed in the middle of the test while the window
    // stays.
    auto port = std::make_unique<LiveStandIn>();
    Machine start;
    port->setMemories(start.ram, start.work);
    const LiveAddress address{QStringLiteral("127.0.0.1"), port->open(), false};
    Editor editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.form.ConnectToGameLater(address);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    editor.userType("txtCoins", QStringLiteral("12"));
    port.reset();
    // The tooltip is the only sign of a failed look, since the window reports none by a message.
    QTRY_VERIFY(editor.get(QStringLiteral("txtLives"))->toolTip().startsWith(QStringLiteral("Not read from")));
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("12"));
    editor.save();
    QCOMPARE(editor.errors.size(), qsizetype(1));
    // Either opening will do: the test does not fix in which way the client finds out that the
    // port is gone.
    QVERIFY2(editor.errors[0].startsWith(QStringLiteral("No emulator answers at 127.0.0.1:")) ||
             editor.errors[0].startsWith(QStringLiteral("The emulator at 127.0.0.1:")), qPrintable(editor.errors[0]));
    QCOMPARE(editor.box("txtCoins")->text(), QStringLiteral("12"));
}

void TestLiveWindow::commandPortOtherGame()
{
    LiveStandIn port(LiveStandIn::Fault::None, "Zelda II (USA)");
    Machine start;
    port.setMemories(start.ram, start.work);
    const LiveAddress address{QStringLiteral("127.0.0.1"), port.open(), false};
    Editor editor;
    // The No must come before any write, as the datagrams below are searched for one.
    editor.writeAnyway = false;
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.form.ConnectToGameLater(address);
    QTRY_COMPARE(editor.box("txtLives")->text(), QStringLiteral("5"));
    editor.userType("txtLives", QStringLiteral("77"));
    editor.save();
    QCOMPARE(editor.questions.size(), qsizetype(1));
    QVERIFY(editor.questions[0].startsWith(QStringLiteral("The game RetroArch runs, Zelda II (USA), is not")));
    QCOMPARE(editor.errors, QStringList());
    QCOMPARE(port.console(), start.ram);
    QCOMPARE(port.work(), start.work);
    // Stricter than comparing the memories: a write of the same bytes would leave them equal but
    // would be found here.
    for (const QByteArray &datagram : port.datagrams())
        QVERIFY(!datagram.contains("WRITE_CORE_MEMORY"));
}

// quillborne --live=PORT: the program's window connects at start and keeps
// looking at the game.
void TestLiveWindow::programStartedWithLiveFollowsTheGame()
{
    // The window runs in another process here, so it can be observed only through the datagrams it
    // sends.
    LiveStandIn port;
    Machine start;
    port.setMemories(start.ram, start.work);
    const quint16 number = port.open();
    QProcess program;
    program.start(QStringLiteral(QUILLBORNE_PROGRAM), {QStringLiteral("--live=%1").arg(number)});
    QVERIFY(program.waitForStarted());
    // Counts anew at each call, adding 1 for every datagram that holds a read, so it can be polled
    // while they arrive.
    const auto reads = [&port] {
        int count = 0;
        for (const QByteArray &datagram : port.datagrams())
            count += datagram.contains("READ_CORE_MEMORY");
        return count;
    };
    // Several reads are awaited, as the program should go on looking after its start. The longer
    // limit leaves time for it to start.
    QTRY_VERIFY_WITH_TIMEOUT(reads() >= 3, 10000);
    program.kill();
    // Once the process has ended it can send nothing more, so the checks below see all of its
    // datagrams.
    QVERIFY(program.waitForFinished());
    for (const QByteArray &datagram : port.datagrams())
        QVERIFY(!datagram.contains("WRITE_CORE_MEMORY"));
    // Connecting and following only read: with no Save the game's memory stays as it was.
    QCOMPARE(port.console(), start.ram);
    QCOMPARE(port.work(), start.work);
}

QUILLBORNE_TEST_MAIN(TestLiveWindow)
#include "tst_livewindow.moc"
