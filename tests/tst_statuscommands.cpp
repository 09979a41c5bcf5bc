// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExampleStatus.h"
#include "FceuxStates.h"
#include "ProgramRun.h"
#include "SaveStateFixture.h"
#include "StatusCommands.h"
#include "TestMain.h"

#include <QDir>
#include <QProcess>

#include <optional>

namespace {

// Bytes set in a save state, at their offsets.
using Changes = QList<QPair<qint64, int>>;

QByteArray changed(QByteArray bytes, const Changes &changes)
{
    for (const auto &[offset, value] : changes)
        bytes[offset] = static_cast<char>(value);
    return bytes;
}

enum class Target {
    Example, // the example save state
    Locked,  // the example, held by another process
    PosixReadLocked, // the example, with a reader's record lock (lockf, fcntl) of another process
    OfdReadLocked,   // the same with an open file description lock
    Short,   // 2000 bytes: lives and suit inside, the rest beyond the end
    Missing, // no file of that name
    Fceux,   // a compressed FCEUX state with the example status; changes are to its decoded state
};

const QByteArray itemList = "None, Mushroom, Flower, Leaf, Frog, Tanooki, Hammer Suit, Cloud, P-Wing, Star, "
                            "Anchor, Hammer, Whistle, Music Box";

} // namespace

class TestStatusCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void setHoldsToTheFileItChecked();
    void helpListsTheOptionsWithAnExampleEach();
};

void TestStatusCommands::commandLine_data()
{
    // FILE stands for the save state's full path, DIR for its folder, which is also
    // the working folder.
    QTest::addColumn<Target>("target");
    QTest::addColumn<Changes>("before"); // made to the example before the command
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<Changes>("after"); // what the command writes; nothing else may change

    const auto args = [](std::initializer_list<const char *> list) {
        QStringList arguments;
        for (const char *argument : list)
            arguments << QString::fromUtf8(argument);
        return arguments;
    };

    // Printing.
    QTest::newRow("print") << Target::Example << Changes{} << args({"--print", "FILE"}) << 0 << examplePrint
                           << QByteArray() << Changes{};
    QTest::newRow("print, JSON") << Target::Example << Changes{} << args({"FILE", "--json", "--print"}) << 0
                                 << exampleJson << QByteArray() << Changes{};
    const Changes beyond = {{1875, 150}, {1891, 7}, {14068, 255}, {14063, 4}, {14036, 17}};
    QTest::newRow("print, bytes beyond counts and lists")
        << Target::Example << beyond << args({"--print", "FILE"}) << 0
        << QByteArray(examplePrint)
               .replace("lives=5\n", "lives=150\n")
               .replace("suit=Racoon Suit\n", "suit=7\n")
               .replace("coins=42\n", "coins=255\n")
               .replace("card2=None\n", "card2=4\n")
               .replace("item3=Flower\n", "item3=17\n")
        << QByteArray() << Changes{};
    QTest::newRow("print, JSON, bytes beyond counts and lists")
        << Target::Example << beyond << args({"--print", "--json", "FILE"}) << 0
        << QByteArray(exampleJson)
               .replace(R"("lives":5,)", R"("lives":150,)")
               .replace(R"("suit":"Racoon Suit",)", R"("suit":7,)")
               .replace(R"("coins":42,)", R"("coins":255,)")
               .replace(R"("card2":"None",)", R"("card2":4,)")
               .replace(R"("item3":"Flower",)", R"("item3":17,)")
        << QByteArray() << Changes{};

    // Writing.
    QTest::newRow("set a count") << Target::Example << Changes{} << args({"--set", "lives=12", "FILE"}) << 0
                                 << QByteArray() << QByteArray() << Changes{{1875, 12}};
    QTest::newRow("set a count to its highest") << Target::Example << Changes{}
                                                << args({"--set", "coins=99", "FILE"}) << 0 << QByteArray()
                                                << QByteArray() << Changes{{14068, 99}};
    QTest::newRow("set a list field by its text, any case")
        << Target::Example << Changes{} << args({"--set", "item3=p-WING", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{14036, 8}};
    QTest::newRow("set a list field by its code") << Target::Example << Changes{}
                                                  << args({"--set", "card2=3", "FILE"}) << 0 << QByteArray()
                                                  << QByteArray() << Changes{{14063, 3}};
    QTest::newRow("set several, a text with a space")
        << Target::Example << Changes{}
        << args({"--set", "item28=0", "--set", "suit=hammer suit", "--set", "coins=0", "FILE"}) << 0
        << QByteArray() << QByteArray() << Changes{{1891, 6}, {14068, 0}, {14061, 0}};
    QTest::newRow("set where the file holds a byte beyond the list")
        << Target::Example << Changes{{1891, 200}} << args({"--set", "suit=Mario", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1891, 0}};
    QTest::newRow("expect met") << Target::Example << Changes{}
                                << args({"--set", "lives=12", "--expect", "lives=5", "FILE"}) << 0
                                << QByteArray() << QByteArray() << Changes{{1875, 12}};
    QTest::newRow("expect met on another field, by text and by byte")
        << Target::Example << Changes{{14036, 17}}
        << args({"--expect", "item1=none", "--set", "coins=7", "--expect", "item3=17", "FILE"}) << 0
        << QByteArray() << QByteArray() << Changes{{14068, 7}};

    // Refused before anything is read or written.
    QTest::newRow("unknown key") << Target::Example << Changes{} << args({"--set", "life=3", "FILE"}) << 2
                                 << QByteArray()
                                 << QByteArray("quillborne: --set life=3: there is no field 'life'; the fields are "
                                               "lives, suit, coins, card1 to card3, item1 to item28.\n")
                                 << Changes{};
    QTest::newRow("a key that is only the start of a field's name")
        << Target::Example << Changes{} << args({"--set", "liv=3", "FILE"}) << 2 << QByteArray()
        << QByteArray("quillborne: --set liv=3: there is no field 'liv'; the fields are "
                      "lives, suit, coins, card1 to card3, item1 to item28.\n")
        << Changes{};
    QTest::newRow("a key with more after a field's name")
        << Target::Example << Changes{} << args({"--set", "lives2=3", "FILE"}) << 2 << QByteArray()
        << QByteArray("quillborne: --set lives2=3: there is no field 'lives2'; the fields are "
                      "lives, suit, coins, card1 to card3, item1 to item28.\n")
        << Changes{};
    QTest::newRow("100 lives") << Target::Example << Changes{} << args({"--set", "lives=100", "FILE"}) << 2
                               << QByteArray()
                               << QByteArray("quillborne: --set lives=100: lives takes a number from 0 to 99.\n")
                               << Changes{};
    QTest::newRow("negative coins") << Target::Example << Changes{} << args({"--set", "coins=-1", "FILE"}) << 2
                                    << QByteArray()
                                    << QByteArray("quillborne: --set coins=-1: coins takes a number from 0 to 99.\n")
                                    << Changes{};
    QTest::newRow("unknown entry") << Target::Example << Changes{} << args({"--set", "suit=Cape", "FILE"}) << 2
                                   << QByteArray()
                                   << QByteArray("quillborne: --set suit=Cape: suit takes Mario, Super Mario, Fire "
                                                 "Suit, Racoon Suit, Frog Suit, Tanooki Suit, Hammer Suit or a code "
                                                 "from 0 to 6.\n")
                                   << Changes{};
    QTest::newRow("code beyond the list") << Target::Example << Changes{} << args({"--set", "item1=14", "FILE"})
                                          << 2 << QByteArray()
                                          << "quillborne: --set item1=14: item1 takes " + itemList
            + " or a code from 0 to 13.\n"
                                          << Changes{};
    QTest::newRow("an entry of another list") << Target::Example << Changes{}
                                              << args({"--set", "card1=P-Wing", "FILE"}) << 2 << QByteArray()
                                              << QByteArray("quillborne: --set card1=P-Wing: card1 takes None, "
                                                            "Mushroom, Flower, Star or a code from 0 to 3.\n")
                                              << Changes{};
    QTest::newRow("no value") << Target::Example << Changes{} << args({"--set", "lives", "FILE"}) << 2
                              << QByteArray()
                              << QByteArray("quillborne: --set lives: no value; lives takes a number from 0 to 99.\n")
                              << Changes{};
    QTest::newRow("empty value") << Target::Example << Changes{} << args({"--set", "card3=", "FILE"}) << 2
                                 << QByteArray()
                                 << QByteArray("quillborne: --set card3=: card3 takes None, Mushroom, Flower, Star "
                                               "or a code from 0 to 3.\n")
                                 << Changes{};
    QTest::newRow("no argument after --set") << Target::Example << Changes{} << args({"FILE", "--set"}) << 2
                                             << QByteArray()
                                             << QByteArray("quillborne: Missing value after '--set'. "
                                                           "Try 'quillborne --help'.\n")
                                             << Changes{};
    QTest::newRow("a field set twice") << Target::Example << Changes{}
                                       << args({"--set", "lives=1", "--set", "coins=2", "--set", "lives=3", "FILE"})
                                       << 2 << QByteArray()
                                       << QByteArray("quillborne: --set lives=3: lives is named twice.\n")
                                       << Changes{};
    QTest::newRow("expected byte beyond 255") << Target::Example << Changes{}
                                              << args({"--set", "lives=1", "--expect", "lives=256", "FILE"}) << 2
                                              << QByteArray()
                                              << QByteArray("quillborne: --expect lives=256: lives takes a number "
                                                            "from 0 to 255.\n")
                                              << Changes{};
    QTest::newRow("expected entry unknown") << Target::Example << Changes{}
                                            << args({"--set", "lives=1", "--expect", "item1=Feather", "FILE"}) << 2
                                            << QByteArray()
                                            << "quillborne: --expect item1=Feather: item1 takes " + itemList
            + " or a byte from 0 to 255.\n"
                                            << Changes{};
    QTest::newRow("--print with --set") << Target::Example << Changes{}
                                        << args({"--print", "--set", "lives=1", "FILE"}) << 2 << QByteArray()
                                        << QByteArray("quillborne: --print and --set do not go together. "
                                                      "Try 'quillborne --help'.\n")
                                        << Changes{};
    QTest::newRow("--json without --print") << Target::Example << Changes{} << args({"--json", "FILE"}) << 2
                                            << QByteArray()
                                            << QByteArray("quillborne: --json goes with --print. "
                                                          "Try 'quillborne --help'.\n")
                                            << Changes{};
    QTest::newRow("--expect without --set") << Target::Example << Changes{}
                                            << args({"--expect", "lives=5", "FILE"}) << 2 << QByteArray()
                                            << QByteArray("quillborne: --expect goes with --set. "
                                                          "Try 'quillborne --help'.\n")
                                            << Changes{};
    QTest::newRow("--dry-run without --set") << Target::Example << Changes{} << args({"--dry-run", "FILE"}) << 2
                                             << QByteArray()
                                             << QByteArray("quillborne: --dry-run goes with --set. "
                                                           "Try 'quillborne --help'.\n")
                                             << Changes{};
    QTest::newRow("--set without a save state") << Target::Example << Changes{} << args({"--set", "lives=1"}) << 2
                                                << QByteArray()
                                                << QByteArray("quillborne: --set needs a save state. "
                                                              "Try 'quillborne --help'.\n")
                                                << Changes{};

    // The file as it is when the write begins.
    QTest::newRow("expect not met") << Target::Example << Changes{}
                                    << args({"--set", "lives=12", "--set", "coins=1", "--expect", "lives=4", "FILE"})
                                    << 1 << QByteArray()
                                    << QByteArray("quillborne: lives holds 5, not 4 as expected; nothing was "
                                                  "written.\n")
                                    << Changes{};
    QTest::newRow("expect not met twice, one met")
        << Target::Example << Changes{{14036, 17}}
        << args({"--set", "item1=1", "--expect", "item3=flower", "--expect", "lives=5", "--expect", "card2=Star",
                 "FILE"})
        << 1 << QByteArray()
        << QByteArray("quillborne: card2 holds None, not Star as expected; nothing was written.\n"
                      "quillborne: item3 holds 17, not Flower as expected; nothing was written.\n")
        << Changes{};
    QTest::newRow("dry run")
        << Target::Example << Changes{}
        << args({"--dry-run", "--set", "item9=P-Wing", "--set", "lives=12", "--set", "suit=frog suit", "--set",
                 "card3=0", "FILE"})
        << 0 << QByteArray("lives: 5 -> 12\nsuit: Racoon Suit -> Frog Suit\ncard3: Star -> None\n") << QByteArray()
        << Changes{};
    QTest::newRow("dry run from a byte beyond the list")
        << Target::Example << Changes{{14062, 9}} << args({"--set", "card1=Flower", "--dry-run", "FILE"}) << 0
        << QByteArray("card1: 9 -> Flower\n") << QByteArray() << Changes{};
    QTest::newRow("dry run, expect not met")
        << Target::Example << Changes{} << args({"--dry-run", "--set", "coins=1", "--expect", "coins=41", "FILE"}) << 1
        << QByteArray() << QByteArray("quillborne: coins holds 42, not 41 as expected; nothing was written.\n")
        << Changes{};

    // Failures of the file: the error box's text, on one line.
    QTest::newRow("missing, print") << Target::Missing << Changes{} << args({"--print", "FILE"}) << 1 << QByteArray()
                                    << QByteArray("Cannot open file FILE.\n") << Changes{};
    QTest::newRow("missing, set, named relative to the working folder")
        << Target::Missing << Changes{} << args({"--set", "lives=1", "gone.ss0"}) << 1 << QByteArray()
        << QByteArray("Cannot open file DIR/gone.ss0.\n") << Changes{};
    QTest::newRow("locked, set") << Target::Locked << Changes{} << args({"--set", "lives=1", "FILE"}) << 1
                                 << QByteArray() << QByteArray("Cannot open file FILE.\n") << Changes{};
    QTest::newRow("locked, dry run") << Target::Locked << Changes{}
                                     << args({"--set", "lives=1", "--dry-run", "FILE"}) << 1 << QByteArray()
                                     << QByteArray("Cannot open file FILE.\n") << Changes{};
    QTest::newRow("locked, print") << Target::Locked << Changes{} << args({"--print", "FILE"}) << 1 << QByteArray()
                                   << QByteArray("Cannot open file FILE.\n") << Changes{};
    // A reader's lock keeps out whatever writes, and the check before it; other readers share the file.
    QTest::newRow("read-locked (POSIX), set") << Target::PosixReadLocked << Changes{}
                                              << args({"--set", "lives=1", "FILE"}) << 1 << QByteArray()
                                              << QByteArray("Cannot open file FILE.\n") << Changes{};
    QTest::newRow("read-locked (OFD), set") << Target::OfdReadLocked << Changes{}
                                            << args({"--set", "lives=1", "--set", "item1=Leaf", "FILE"}) << 1
                                            << QByteArray() << QByteArray("Cannot open file FILE.\n") << Changes{};
    QTest::newRow("read-locked (POSIX), dry run") << Target::PosixReadLocked << Changes{}
                                                  << args({"--set", "lives=1", "--dry-run", "FILE"}) << 1
                                                  << QByteArray() << QByteArray("Cannot open file FILE.\n")
                                                  << Changes{};
    QTest::newRow("read-locked (OFD), print") << Target::OfdReadLocked << Changes{} << args({"--print", "FILE"}) << 0
                                              << examplePrint << QByteArray() << Changes{};
    QTest::newRow("too short, set: not even the byte inside")
        << Target::Short << Changes{} << args({"--set", "lives=1", "--set", "coins=1", "FILE"}) << 1 << QByteArray()
        << QByteArray("Cannot write byte 14068 of file FILE: the file is too short.\n") << Changes{};
    QTest::newRow("too short, print") << Target::Short << Changes{} << args({"--print", "FILE"}) << 1 << QByteArray()
                                      << QByteArray("Cannot read byte 14068 of file FILE: the file is too short.\n")
                                      << Changes{};

    // A compressed FCEUX state: the same commands, on its decoded state, which
    // keeps its form. Lives lie at byte 1887 of it, coins at 12036, item 3 at 12004.
    QTest::newRow("FCEUX: print") << Target::Fceux << Changes{} << args({"--print", "FILE"}) << 0 << examplePrint
                                  << QByteArray() << Changes{};
    QTest::newRow("FCEUX: format") << Target::Fceux << Changes{} << args({"--format", "FILE"}) << 0
                                   << QByteArray("FCEUX, compressed\n") << QByteArray() << Changes{};
    QTest::newRow("NESten: format") << Target::Example << Changes{} << args({"--format", "FILE"}) << 0
                                    << QByteArray("NESten\n") << QByteArray() << Changes{};
    QTest::newRow("NESten: format, even of a state too short for the status")
        << Target::Short << Changes{} << args({"--format", "FILE"}) << 0 << QByteArray("NESten\n") << QByteArray()
        << Changes{};
    QTest::newRow("FCEUX: set, as expected")
        << Target::Fceux << Changes{} << args({"--set", "lives=9", "--set", "item3=P-Wing", "--expect", "coins=42", "FILE"})
        << 0 << QByteArray() << QByteArray() << Changes{{1887, 9}, {12004, 8}};
    QTest::newRow("FCEUX: set, not as expected")
        << Target::Fceux << Changes{{12036, 41}} << args({"--set", "lives=9", "--expect", "coins=42", "FILE"}) << 1
        << QByteArray() << QByteArray("quillborne: coins holds 41, not 42 as expected; nothing was written.\n")
        << Changes{};
    QTest::newRow("FCEUX: dry run") << Target::Fceux << Changes{} << args({"--set", "coins=0", "--dry-run", "FILE"})
                                    << 0 << QByteArray("coins: 42 -> 0\n") << QByteArray() << Changes{};
    QTest::newRow("format with print") << Target::Example << Changes{} << args({"--format", "--print", "FILE"}) << 2
                                       << QByteArray()
                                       << QByteArray("quillborne: --format goes alone. Try 'quillborne --help'.\n")
                                       << Changes{};
}

void TestStatusCommands::commandLine()
{
    QFETCH(Target, target);
    QFETCH(Changes, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(Changes, after);

    SaveStateFixture fixture(target == Target::Short ? 2000 : 16 * 1024);
    QByteArray bytes = fixture.bytes();
    const bool readLocked = target == Target::PosixReadLocked || target == Target::OfdReadLocked;
    if (target == Target::Example || target == Target::Locked || readLocked) {
        bytes = changed(exampleState(fixture), before);
        fixture.write(bytes);
    }
    const QByteArray state = changed(Fceux::payload(), before);
    if (target == Target::Fceux) {
        bytes = Fceux::file(state, true);
        fixture.write(bytes);
    }
    const QString path = target == Target::Missing ? QDir(fixture.dir()).filePath(QStringLiteral("gone.ss0"))
                                                   : fixture.path();
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("FILE"), path);
    err.replace("FILE", QFile::encodeName(path)).replace("DIR", QFile::encodeName(fixture.dir()));

#ifdef Q_OS_UNIX
    std::optional<LockHolder> lock;
    std::optional<RecordLockHolder> readLock;
    if (target == Target::Locked) {
        lock.emplace(path);
        QVERIFY(lock->holds());
    } else if (readLocked) {
        readLock.emplace(path, target == Target::PosixReadLocked ? RecordLockHolder::Posix : RecordLockHolder::Ofd,
                         RecordLockHolder::Read);
        QVERIFY(readLock->holds());
    }
    const Run run = runProgram(arguments, fixture.dir());
    lock.reset();
    readLock.reset();
#else
    if (target == Target::Locked || readLocked)
        QSKIP("Linux's locks; tests/windows has Windows' own");
    const Run run = runProgram(arguments, fixture.dir());
#endif

    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
    if (target == Target::Missing) {
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files), QStringList{QStringLiteral("Super Mario Bros 3.ss0")});
    } else if (target == Target::Fceux && !after.isEmpty()) {
        const QByteArray written = fixture.bytes();
        QCOMPARE(Fceux::payloadOf(written), changed(state, after));
        QVERIFY(Fceux::u32At(written, 12) != 0xFFFFFFFFu);
    } else {
        QCOMPARE(fixture.bytes(), changed(bytes, after));
    }
}

// The emulator saves through a new file between two writes of one --set: the
// rest of the pass must not go into the new file.
void TestStatusCommands::setHoldsToTheFileItChecked()
{
#ifndef Q_OS_UNIX
    QSKIP("hard links as Linux makes them");
#else
    SaveStateFixture fixture;
    const QByteArray bytes = exampleState(fixture);
    const QString kept = QDir(fixture.dir()).filePath(QStringLiteral("old.ss0"));
    QByteArray newer = bytes;
    newer[1875] = 9;
    newer[14068] = 77;

    StatusCommands::Command command;
    command.mode = StatusCommands::Command::Mode::Set;
    const auto &fields = Status::fields();
    command.sets = {{&fields[0], 30}, {&fields[2], 31}}; // lives, coins
    StatusCommands::Outcome outcome;
    {
        bool replaced = false;
        TransferSeam seam([&](Transfer transfer, qint64 offset) {
            if (transfer == Transfer::Write && offset == 1875 && !replaced) {
                replaced = true;
                replaceFile(fixture.path(), kept, newer);
            }
        });
        outcome = StatusCommands::Run(command, fixture.path());
        QVERIFY(replaced);
    }
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.err, QStringLiteral("Cannot write byte 14068 of file %1: another file has taken its place.\n")
                              .arg(fixture.path()));
    QCOMPARE(fixture.bytes(), newer); // the emulator's file, untouched
    QByteArray old = bytes;
    old[1875] = 30; // written before the file was replaced
    QCOMPARE(readAll(kept), old);
#endif
}

void TestStatusCommands::helpListsTheOptionsWithAnExampleEach()
{
    const Run run = runProgram({QStringLiteral("--help")}, QDir::tempPath());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QByteArray expected[] = {
        "Usage: quillborne [options] [save-state]\n"
        "  or:  quillborne --print [--json] save-state\n"
        "  or:  quillborne --format save-state\n"
        "  or:  quillborne --set key=value... [--expect key=value]... [--dry-run] save-state\n",
        "  --print               Prints the status in the save state, one key=value line\n"
        "                        per field, and ends. Example: --print 'World 1.ss0'\n"
        "  --json                With --print: prints one JSON object instead. Example:\n"
        "                        --print --json 'World 1.ss0'\n"
        "  --format              Prints which emulator's save state the file is, and in\n"
        "                        which form, as its content shows, and ends. Example:\n"
        "                        --format 'World 1.fc0'\n"
        "  --set <key=value>     Writes value into the field key of the save state, and\n"
        "                        no other byte; repeatable. Example: --set lives=99 --set\n"
        "                        item1=P-Wing 'World 1.ss0'\n"
        "  --expect <key=value>  With --set: writes nothing unless the field key holds\n"
        "                        value when the write begins; repeatable. Example: --set\n"
        "                        lives=99 --expect lives=4 'World 1.ss0'\n"
        "  --dry-run             With --set: prints 'key: old -> new' for each field\n"
        "                        that would change, and writes nothing. Example: --set\n"
        "                        coins=0 --dry-run 'World 1.ss0'\n",
        "Fields of --set and --expect:\n"
        "  lives                 a number from 0 to 99.\n"
        "  suit                  Mario, Super Mario, Fire Suit, Racoon Suit, Frog Suit,\n"
        "                        Tanooki Suit, Hammer Suit or a code from 0 to 6.\n"
        "  coins                 a number from 0 to 99.\n"
        "  card1 to card3        None, Mushroom, Flower, Star or a code from 0 to 3.\n"
        "  item1 to item28       None, Mushroom, Flower, Leaf, Frog, Tanooki, Hammer\n"
        "                        Suit, Cloud, P-Wing, Star, Anchor, Hammer, Whistle,\n"
        "                        Music Box or a code from 0 to 13.\n"
        "--expect also takes any number from 0 to 255, as --print shows it.\n",
    };
    for (const QByteArray &part : expected)
        QVERIFY2(run.out.contains(part), run.out.constData());
}

QUILLBORNE_TEST_MAIN(TestStatusCommands)
#include "tst_statuscommands.moc"
