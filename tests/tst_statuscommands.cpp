// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExampleStatus.h"
#include "FceuxStates.h"
#include "OtherPrograms.h"
#include "ProgramRun.h"
#include "SaveStateFixture.h"
#include "ServedFormats.h"
#include "StatusCommands.h"
#include "TestMain.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Bytes set in a save state, at their offsets.
using Changes = QList<QPair<qint64, int>>;

// The array is taken by value, so the caller's bytes stay as they are and one base state can serve
// for both the file before and the file expected after. An empty list gives the same bytes back.
// The offsets must lie inside the array, because assigning through the index does not make it
// grow.
QByteArray changed(QByteArray bytes, const Changes &changes)
{
    // The pairs are applied in their order, so of two with the same offset the later would win.
    // The cast keeps the low eight bits: 255 is stored as the byte 0xFF.
    for (const auto &[offset, value] : changes)
        bytes[offset] = static_cast<char>(value);
    return bytes;
}

// Each row of commandLine_data() picks one of these. commandLine() turns it into a file on disk,
// with a lock or another name where the entry asks for that, and later chooses by it how the
// result is compared.
enum class Target {
    Example, // the example save state
    Locked,  // the example, held by another process
    PosixReadLocked, // the example, with a reader's record lock (lockf, fcntl) of another process
    OfdReadLocked,   // the same with an open file description lock
    Short,   // 2000 bytes: lives and suit inside, the rest beyond the end
    Missing, // no file of that name
    Fceux,   // a compressed FCEUX state with the example status; changes are to its decoded state
    Named,   // the example, in the working folder under the name "coins=3"
    NamedNoField, // the example, in the working folder under the name "Level=2.ss0"
    MednafenOldMagic, // Mednafen's raw state of the test cartridge, with its older 16-byte magic
};

// Mednafen's older states start "MEDNAFENSVESTATE" where newer ones have "MDFNSVST"
// and the time: only all 16 bytes tell them from a NESten state.
QByteArray mednafenOldMagic()
{
    // A file that cannot be opened gives no state here and no error of its own. It shows in
    // commandLine(), which checks that the result is 14401 bytes long before it runs the program.
    QFile f(QStringLiteral(QUILLBORNE_MORE_FIXTURES "/mednafen/status-raw.mc0"));
    QByteArray state = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Sixteen bytes replace sixteen, so what follows the magic stays at its offset and the offsets
    // that the rows name still hold.
    state.replace(0, 16, "MEDNAFENSVESTATE");
    return state;
}

// The built program without a display, as runProgram starts it, with a child
// process modifier of the test's own.
[[maybe_unused]] void startWithoutDisplay(QProcess &process, const QString &program, const QStringList &arguments,
                                          const QStringList &environment = {})
{
    // The caller's entries are appended after the fixed ones. Both users of this function are
    // compiled on Linux alone, which is why the definition carries the attribute that allows it to
    // stay unused.
    process.setProcessEnvironment(environmentWith(
        QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM=xcb")}
        + environment));
    // This returns without waiting for the program to end. A child process modifier has to be set
    // before the call, and the caller has to wait for the process before it reads the output or
    // the exit code.
    process.start(program, arguments);
}

// The entries stand in the order of their codes, counted from None as 0: Leaf is 3, P-Wing 8,
// Hammer 11 and Music Box 13. The expected messages quote the list word for word, so its order and
// commas matter.
const QByteArray itemList = "None, Mushroom, Flower, Leaf, Frog, Tanooki, Hammer Suit, Cloud, P-Wing, Star, "
                            "Anchor, Hammer, Whistle, Music Box";

} // namespace

// Most tests here run the built program as a process of its own and compare its error output, its
// output, its exit code and the bytes left on disk. setHoldsToTheFileItChecked() calls the command
// inside the test process instead, because it has to step in between two writes. A slot whose name
// ends in _data supplies the rows for the slot named without that ending.
class TestStatusCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    // The rows give whole file contents, since here the question is what the program makes of the
    // content. commandLine_data() starts from usable states and varies the command instead.
    void whatIsNoStateOfTheGame_data();
    void whatIsNoStateOfTheGame();
    // A seam on the file transfers calls back into the test at the first write of the lives byte,
    // and the test swaps the file at that moment. The second write of the same command must then
    // fail.
    void setHoldsToTheFileItChecked();
    // The order is read from a log of system calls: the test follows the descriptor and the name
    // of the new file through the log and compares the positions of flush, rename and flush.
    void setFlushesTheNewFileBeforeTheRenameAndTheFolderAfter();
    void setCutShortLeavesTheStateWhole();
    void readOnlyFileSystem();
    void helpListsTheOptionsWithAnExampleEach();
    void copiesAreListedAndPutBack();
    void restoreRefuses_data();
    void restoreRefuses();
};

// In the example state lives lies at byte 1875 and the suit at 1891. The 28 items fill bytes 14034
// to 14061, the three cards 14062 to 14064, and coins is byte 14068. Item 3 is therefore 14034 + 2
// = 14036, and card 2 is 14063. A row whose command must not write has an empty last column.
void TestStatusCommands::commandLine_data()
{
    // FILE stands for the save state's full path, DIR for its folder, which is also
    // the working folder.
    QTest::addColumn<Target>("target");
    // For the FCEUX target these offsets count in the decoded state, so they differ from those of
    // the example: coins is byte 12036 there and not 14068.
    QTest::addColumn<Changes>("before"); // made to the example before the command
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<Changes>("after"); // what the command writes; nothing else may change

    // The words are read as UTF-8 and kept apart, so an argument with a space, such as suit=hammer
    // suit, reaches the program as one word without any quoting.
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList arguments;
        for (const char *argument : list)
            arguments << QString::fromUtf8(argument);
        return arguments;
    };

    // Printing.
    QTest::newRow("print") << Target::Example << Changes{} << args({"--print", "FILE"}) << 0 << examplePrint
                           << QByteArray() << Changes{};
    // The options stand after the file here, and --json before --print, so the row also holds that
    // their order does not matter.
    QTest::newRow("print, JSON") << Target::Example << Changes{} << args({"FILE", "--json", "--print"}) << 0
                                 << exampleJson << QByteArray() << Changes{};
    // Each value lies outside what --set accepts: 150 and 255 are above 99, suit 7 is past the
    // last code 6, card 4 is past 3, and item 17 is past 13. Printing has to show such bytes as
    // they are and must not clamp or refuse them.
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
    // In JSON the number stays and the text beside it becomes null, so a reader can tell a byte
    // without an entry from one whose entry is None.
    QTest::newRow("print, JSON, bytes beyond counts and lists")
        << Target::Example << beyond << args({"--print", "--json", "FILE"}) << 0
        << QByteArray(exampleJson)
               .replace(R"("lives":5,)", R"("lives":150,)")
               .replace(R"("suit":3,"suitText":"Racoon Suit",)", R"("suit":7,"suitText":null,)")
               .replace(R"("coins":42,)", R"("coins":255,)")
               .replace(R"("card2":0,"card2Text":"None",)", R"("card2":4,"card2Text":null,)")
               .replace(R"("item3":2,"item3Text":"Flower",)", R"("item3":17,"item3Text":null,)")
        << QByteArray() << Changes{};

    // Writing.
    QTest::newRow("set a count") << Target::Example << Changes{} << args({"--set", "lives=12", "FILE"}) << 0
                                 << QByteArray() << QByteArray() << Changes{{1875, 12}};
    // The highest value is itself allowed. The row for 100 lives below holds the other side of the
    // same limit.
    QTest::newRow("set a count to its highest") << Target::Example << Changes{}
                                                << args({"--set", "coins=99", "FILE"}) << 0 << QByteArray()
                                                << QByteArray() << Changes{{14068, 99}};
    QTest::newRow("set a list field by its text, any case")
        << Target::Example << Changes{} << args({"--set", "item3=p-WING", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{14036, 8}};
    // For a card 3 is the code of Star, the last entry of its list, so this is the highest code a
    // card takes.
    QTest::newRow("set a list field by its code") << Target::Example << Changes{}
                                                  << args({"--set", "card2=3", "FILE"}) << 0 << QByteArray()
                                                  << QByteArray() << Changes{{14063, 3}};
    // Three --set options are written in one go. Item 28 is the last item, at 14034 + 27 = 14061,
    // and the unquoted space in the suit's name belongs to the value.
    QTest::newRow("set several, a text with a space")
        << Target::Example << Changes{}
        << args({"--set", "item28=0", "--set", "suit=hammer suit", "--set", "coins=0", "FILE"}) << 0
        << QByteArray() << QByteArray() << Changes{{1891, 6}, {14068, 0}, {14061, 0}};
    // Words of the form key=value are taken up until one names no field, so FILE ends the second
    // list and becomes the save state. Coins already holds 42, so its entry in the last column
    // equals the byte that was there.
    QTest::newRow("set several after one --set, expect several after one --expect")
        << Target::Example << Changes{}
        << args({"--set", "lives=7", "coins=42", "item2=Leaf", "--expect", "lives=5", "card1=Mushroom", "FILE"}) << 0
        << QByteArray() << QByteArray() << Changes{{1875, 7}, {14068, 42}, {14035, 3}};
    // The form with an equals sign must collect the words that follow in the same way as the form
    // with a space.
    QTest::newRow("--set=, then more words")
        << Target::Example << Changes{} << args({"--set=lives=7", "coins=1", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1875, 7}, {14068, 1}};
    // The program runs in the fixture's folder, so the bare name coins=3 finds the renamed file.
    // The double dash ends the list of fields, which leaves lives as the one thing written.
    QTest::newRow("a file named like a field, after --")
        << Target::Named << Changes{} << args({"--set", "lives=7", "--", "coins=3"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1875, 7}};
    // Both words are taken as fields here, so no word is left for the save state. The command ends
    // as wrong usage with code 2, and the file of that name stays as it was.
    QTest::newRow("a file named like a field, without --, is taken for one")
        << Target::Named << Changes{} << args({"--set", "lives=7", "coins=3"}) << 2 << QByteArray()
        << QByteArray("quillborne: --set needs a save state or --live. Try 'quillborne --help'.\n") << Changes{};
    QTest::newRow("a word that names no field stays the file")
        << Target::Example << Changes{} << args({"--set", "lives=7", "FILE"}) << 0 << QByteArray() << QByteArray()
        << Changes{{1875, 7}};
    // Level is no field's name, so the word is read as the file although it has the form
    // key=value. Only a known key makes a word a field.
    QTest::newRow("a file whose name holds '=' but names no field")
        << Target::NamedNoField << Changes{} << args({"--set", "lives=9", "Level=2.ss0"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1875, 9}};
    QTest::newRow("a file whose name holds '=' but names no field, after several")
        << Target::NamedNoField << Changes{} << args({"--set", "coins=1", "lives=9", "Level=2.ss0"}) << 0
        << QByteArray() << QByteArray() << Changes{{1875, 9}, {14068, 1}};
    // As players write the lists' entries.
    QTest::newRow("the common spelling of Racoon")
        << Target::Example << Changes{} << args({"--set", "suit=raccoon", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1891, 3}};
    // Three leniencies meet in one word: the key in another case, the second c in Raccoon, and the
    // whole text of the entry where the row before gives its start.
    QTest::newRow("the suit's whole text, commonly spelt, after a key in capitals")
        << Target::Example << Changes{} << args({"--set", "Suit=Raccoon Suit", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1891, 3}};
    // Of the suits just Tanooki Suit begins this way, so the start is enough and gives code 5.
    QTest::newRow("a start that fits one entry")
        << Target::Example << Changes{} << args({"--set", "suit=tanooki", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1891, 5}};
    // Hammer is an entry of its own with code 11 and also the start of Hammer Suit, code 6. An
    // exact match has to be tried before a match by the start, or this word would count as fitting
    // two entries.
    QTest::newRow("an entry's whole text before a longer one it starts")
        << Target::Example << Changes{} << args({"--set", "item3=hammer", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{14036, 11}};
    // Hyphens and spaces are left out of the comparison, so both spellings give P-Wing, code 8, in
    // items 3 and 4.
    QTest::newRow("without the hyphen, and with a space for it")
        << Target::Example << Changes{} << args({"--set", "item3=pwing", "item4=P Wing", "FILE"}) << 0
        << QByteArray() << QByteArray() << Changes{{14036, 8}, {14037, 8}};
    // A start that fits two entries is refused, and both are named. Picking the first would write
    // Fire Suit for a player who meant Frog Suit.
    QTest::newRow("a start that fits two entries")
        << Target::Example << Changes{} << args({"--set", "suit=f", "FILE"}) << 2 << QByteArray()
        << QByteArray("quillborne: --set suit=f: 'f' fits more than one entry: Fire Suit, Frog Suit.\n")
        << Changes{};
    // A near miss gets a suggestion but is not corrected: the command still ends with code 2 and
    // the file keeps its bytes.
    QTest::newRow("a typo in an entry")
        << Target::Example << Changes{} << args({"--set", "item1=Hamer", "FILE"}) << 2 << QByteArray()
        << "quillborne: --set item1=Hamer: item1 takes " + itemList
            + " or a code from 0 to 13. Did you mean Hammer?\n"
        << Changes{};
    // The word 9 is neither a field nor the file, so the message joins it to the key and shows the
    // form that would have worked.
    QTest::newRow("key and value as two words")
        << Target::Example << Changes{} << args({"--set", "lives", "9", "FILE"}) << 2 << QByteArray()
        << QByteArray("quillborne: --set lives 9: no value. Did you mean lives=9?\n") << Changes{};
    QTest::newRow("key and entry as two words, after --expect")
        << Target::Example << Changes{} << args({"--set", "lives=9", "--expect", "item1", "pwing", "FILE"}) << 2
        << QByteArray() << QByteArray("quillborne: --expect item1 pwing: no value. Did you mean item1=pwing?\n")
        << Changes{};
    // The suit byte 200 lies outside its list, yet the write goes through. One such byte is far
    // below the number at which --set refuses a file as holding no status of the game.
    QTest::newRow("set where the file holds a byte beyond the list")
        << Target::Example << Changes{{1891, 200}} << args({"--set", "suit=Mario", "FILE"}) << 0 << QByteArray()
        << QByteArray() << Changes{{1891, 0}};
    QTest::newRow("expect met") << Target::Example << Changes{}
                                << args({"--set", "lives=12", "--expect", "lives=5", "FILE"}) << 0
                                << QByteArray() << QByteArray() << Changes{{1875, 12}};
    // The condition need not be on the field that is set. Item 3 holds 17, which is no item's
    // code, so --expect has to take a plain byte; and the condition may stand before the --set it
    // belongs to.
    QTest::newRow("expect met on another field, by text and by byte")
        << Target::Example << Changes{{14036, 17}}
        << args({"--expect", "item1=none", "--set", "coins=7", "--expect", "item3=17", "FILE"}) << 0
        << QByteArray() << QByteArray() << Changes{{14068, 7}};

    // Refused before anything is read or written.
    QTest::newRow("unknown key") << Target::Example << Changes{} << args({"--set", "life=3", "FILE"}) << 2
                                 << QByteArray()
                                 << QByteArray("quillborne: --set life=3: there is no field 'life'; the fields are "
                                               "lives, suit, coins, card1 to card3, item1 to item28. "
                                               "Did you mean lives?\n")
                                 << Changes{};
    // Entries may be shortened to a start that fits, but keys may not: liv is refused although a
    // single field begins with it. The message offers the full key.
    QTest::newRow("a key that is only the start of a field's name")
        << Target::Example << Changes{} << args({"--set", "liv=3", "FILE"}) << 2 << QByteArray()
        << QByteArray("quillborne: --set liv=3: there is no field 'liv'; the fields are "
                      "lives, suit, coins, card1 to card3, item1 to item28. Did you mean lives?\n")
        << Changes{};
    QTest::newRow("a key with more after a field's name")
        << Target::Example << Changes{} << args({"--set", "lives2=3", "FILE"}) << 2 << QByteArray()
        << QByteArray("quillborne: --set lives2=3: there is no field 'lives2'; the fields are "
                      "lives, suit, coins, card1 to card3, item1 to item28. Did you mean lives?\n")
        << Changes{};
    QTest::newRow("100 lives") << Target::Example << Changes{} << args({"--set", "lives=100", "FILE"}) << 2
                               << QByteArray()
                               << QByteArray("quillborne: --set lives=100: lives takes a number from 0 to 99.\n")
                               << Changes{};
    // The minus sign is part of the value and is not read as the start of an option, so the range
    // message names the whole word.
    QTest::newRow("negative coins") << Target::Example << Changes{} << args({"--set", "coins=-1", "FILE"}) << 2
                                    << QByteArray()
                                    << QByteArray("quillborne: --set coins=-1: coins takes a number from 0 to 99.\n")
                                    << Changes{};
    // No suit is close to this word, so the message ends without a suggestion, unlike the one for
    // a typo.
    QTest::newRow("unknown entry") << Target::Example << Changes{} << args({"--set", "suit=Cape", "FILE"}) << 2
                                   << QByteArray()
                                   << QByteArray("quillborne: --set suit=Cape: suit takes Mario, Super Mario, Fire "
                                                 "Suit, Racoon Suit, Frog Suit, Tanooki Suit, Hammer Suit or a code "
                                                 "from 0 to 6.\n")
                                   << Changes{};
    // The list has fourteen entries counted from 0, so 14 is the first number past its end.
    QTest::newRow("code beyond the list") << Target::Example << Changes{} << args({"--set", "item1=14", "FILE"})
                                          << 2 << QByteArray()
                                          << "quillborne: --set item1=14: item1 takes " + itemList
            + " or a code from 0 to 13.\n"
                                          << Changes{};
    // P-Wing is an item's entry and not a card's. The text is looked up in the list of the field
    // that the key names.
    QTest::newRow("an entry of another list") << Target::Example << Changes{}
                                              << args({"--set", "card1=P-Wing", "FILE"}) << 2 << QByteArray()
                                              << QByteArray("quillborne: --set card1=P-Wing: card1 takes None, "
                                                            "Mushroom, Flower, Star or a code from 0 to 3.\n")
                                              << Changes{};
    // The word after lives is the save state here, so it is not offered as the value. The row with
    // the two words lives and 9 shows the other case.
    QTest::newRow("no value") << Target::Example << Changes{} << args({"--set", "lives", "FILE"}) << 2
                              << QByteArray()
                              << QByteArray("quillborne: --set lives: no value; lives takes a number from 0 to 99.\n")
                              << Changes{};
    // An equals sign with nothing behind it counts as a value that fits no entry, so the message
    // is the one for a wrong value and not the one for a lacking value.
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
    // The repeat is found over all the --set options together, with another field between the two.
    // It is refused, so neither the first nor the last value wins silently.
    QTest::newRow("a field set twice") << Target::Example << Changes{}
                                       << args({"--set", "lives=1", "--set", "coins=2", "--set", "lives=3", "FILE"})
                                       << 2 << QByteArray()
                                       << QByteArray("quillborne: --set lives=3: lives is named twice.\n")
                                       << Changes{};
    // A condition is checked against the byte in the file, so its range is that of a byte, 0 to
    // 255, although --set stops at 99.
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
    QTest::newRow("--live with a save state") << Target::Example << Changes{}
                                             << args({"--live", "--set", "lives=1", "FILE"}) << 2 << QByteArray()
                                             << QByteArray("quillborne: --live takes the place of the save state: "
                                                           "name one or the other. Try 'quillborne --help'.\n")
                                             << Changes{};
    QTest::newRow("--live with no port") << Target::Example << Changes{} << args({"--live=4x", "--print"}) << 2
                                         << QByteArray()
                                         << QByteArray("quillborne: --live takes PORT or HOST:PORT, not '4x'. "
                                                       "Try 'quillborne --help'.\n")
                                         << Changes{};
    // After the double dash even a word with the look of an option is a file name. The command
    // therefore fails at opening the file, with code 1, and not as wrong usage with code 2.
    QTest::newRow("a file named --live") << Target::Example << Changes{} << args({"--set", "lives=1", "--", "--live"})
                                         << 1 << QByteArray()
                                         << QByteArray("Cannot open file DIR/--live. There is no such file.\n")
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
                                                << QByteArray("quillborne: --set needs a save state or --live. "
                                                              "Try 'quillborne --help'.\n")
                                                << Changes{};

    // The file as it is when the write begins.
    QTest::newRow("expect not met") << Target::Example << Changes{}
                                    << args({"--set", "lives=12", "--set", "coins=1", "--expect", "lives=4", "FILE"})
                                    << 1 << QByteArray()
                                    << QByteArray("quillborne: lives holds 5, not 4 as expected; nothing was "
                                                  "written.\n")
                                    << Changes{};
    // Every condition that fails gets a line, in the order of the fields and not of the command
    // line, where item3 stood first. The condition on lives is met and is not mentioned. The value
    // found is 17, which has no text, so it is shown as a number.
    QTest::newRow("expect not met twice, one met")
        << Target::Example << Changes{{14036, 17}}
        << args({"--set", "item1=1", "--expect", "item3=flower", "--expect", "lives=5", "--expect", "card2=Star",
                 "FILE"})
        << 1 << QByteArray()
        << QByteArray("quillborne: card2 holds None, not Star as expected; nothing was written.\n"
                      "quillborne: item3 holds 17, not Flower as expected; nothing was written.\n")
        << Changes{};
    // Item 9 gets no line, because a dry run lists just the fields whose value would change and
    // the example already holds a P-Wing there.
    QTest::newRow("dry run")
        << Target::Example << Changes{}
        << args({"--dry-run", "--set", "item9=P-Wing", "--set", "lives=12", "--set", "suit=frog suit", "--set",
                 "card3=0", "FILE"})
        << 0 << QByteArray("lives: 5 -> 12\nsuit: Racoon Suit -> Frog Suit\ncard3: Star -> None\n") << QByteArray()
        << Changes{};
    // Card 1 holds 9, past the last code 3, so the old value appears as a number and the new one
    // by its text.
    QTest::newRow("dry run from a byte beyond the list")
        << Target::Example << Changes{{14062, 9}} << args({"--set", "card1=Flower", "--dry-run", "FILE"}) << 0
        << QByteArray("card1: 9 -> Flower\n") << QByteArray() << Changes{};
    // The conditions are checked in a dry run too. When one fails, the list of changes is not
    // printed, so the output stays empty.
    QTest::newRow("dry run, expect not met")
        << Target::Example << Changes{} << args({"--dry-run", "--set", "coins=1", "--expect", "coins=41", "FILE"}) << 1
        << QByteArray() << QByteArray("quillborne: coins holds 42, not 41 as expected; nothing was written.\n")
        << Changes{};

    // Failures of the file: the error box's text, on one line.
    const QByteArray held = "Cannot open file FILE. Another program holds it or has locked it.\n";
    QTest::newRow("missing, print") << Target::Missing << Changes{} << args({"--print", "FILE"}) << 1 << QByteArray()
                                    << QByteArray("Cannot open file FILE. There is no such file.\n") << Changes{};
    // The file is named without a folder, and the message still shows its full path, formed from
    // the working folder.
    QTest::newRow("missing, set, named relative to the working folder")
        << Target::Missing << Changes{} << args({"--set", "lives=1", "gone.ss0"}) << 1 << QByteArray()
        << QByteArray("Cannot open file DIR/gone.ss0. There is no such file.\n") << Changes{};
    QTest::newRow("locked, set") << Target::Locked << Changes{} << args({"--set", "lives=1", "FILE"}) << 1
                                 << QByteArray() << held << Changes{};
    // A dry run writes nothing, but it must give the answer the real command would give, so a lock
    // that would stop the write stops it as well.
    QTest::newRow("locked, dry run") << Target::Locked << Changes{}
                                     << args({"--set", "lives=1", "--dry-run", "FILE"}) << 1 << QByteArray()
                                     << held << Changes{};
    // This lock is exclusive and keeps out readers also. The read locks in the rows that follow
    // let --print through.
    QTest::newRow("locked, print") << Target::Locked << Changes{} << args({"--print", "FILE"}) << 1 << QByteArray()
                                   << held << Changes{};
    // A reader's lock keeps out whatever writes, and the check before it; other readers share the file.
    QTest::newRow("read-locked (POSIX), set") << Target::PosixReadLocked << Changes{}
                                              << args({"--set", "lives=1", "FILE"}) << 1 << QByteArray()
                                              << held << Changes{};
    QTest::newRow("read-locked (OFD), set") << Target::OfdReadLocked << Changes{}
                                            << args({"--set", "lives=1", "--set", "item1=Leaf", "FILE"}) << 1
                                            << QByteArray() << held << Changes{};
    QTest::newRow("read-locked (POSIX), dry run") << Target::PosixReadLocked << Changes{}
                                                  << args({"--set", "lives=1", "--dry-run", "FILE"}) << 1
                                                  << QByteArray() << held
                                                  << Changes{};
    // Reading beside another reader is allowed, so the output is the full status and the code is
    // 0.
    QTest::newRow("read-locked (OFD), print") << Target::OfdReadLocked << Changes{} << args({"--print", "FILE"}) << 0
                                              << examplePrint << QByteArray() << Changes{};
    // The limit follows from the layout: coins is the last byte of the status, at offset 14068, so
    // a file needs 14068 + 1 = 14069 bytes to hold it.
    const QByteArray tooShort = "Cannot read file FILE: at 2000 bytes it is too short to be a save state "
                                "Quillborne can edit: a NESten state holds at least 14069 bytes.\n";
    // At 2000 bytes the file does hold lives, at 1875. The write is refused all the same, because
    // the length is judged for the whole status and not for the field that is set.
    QTest::newRow("too short, set: not even the byte inside")
        << Target::Short << Changes{} << args({"--set", "lives=1", "FILE"}) << 1 << QByteArray() << tooShort
        << Changes{};
    QTest::newRow("too short, print") << Target::Short << Changes{} << args({"--print", "FILE"}) << 1
                                      << QByteArray() << tooShort << Changes{};

    // A compressed FCEUX state: the same commands, on its decoded state, which
    // keeps its form. Lives lie at byte 1887 of it, coins at 12036, item 3 at 12004.
    QTest::newRow("FCEUX: print") << Target::Fceux << Changes{} << args({"--print", "FILE"}) << 0 << examplePrint
                                  << QByteArray() << Changes{};
    // The answer names the form as well as the emulator. It comes from the content and not from
    // the status, so no field is printed.
    QTest::newRow("FCEUX: format") << Target::Fceux << Changes{} << args({"--format", "FILE"}) << 0
                                   << QByteArray("FCEUX, compressed\n") << QByteArray() << Changes{};
    QTest::newRow("NESten: format") << Target::Example << Changes{} << args({"--format", "FILE"}) << 0
                                    << QByteArray("NESten\n") << QByteArray() << Changes{};
    QTest::newRow("NESten: format, of a file too short for the status")
        << Target::Short << Changes{} << args({"--format", "FILE"}) << 1 << QByteArray() << tooShort << Changes{};
    // Offsets count in the decoded state: 1887 for lives and 12004 for item 3. commandLine()
    // decodes the written file before it compares, because a compressed file has no fixed place
    // for a field.
    QTest::newRow("FCEUX: set, as expected")
        << Target::Fceux << Changes{} << args({"--set", "lives=9", "--set", "item3=P-Wing", "--expect", "coins=42", "FILE"})
        << 0 << QByteArray() << QByteArray() << Changes{{1887, 9}, {12004, 8}};
    // Coins is set to 41 in the decoded state before the file is packed, so the condition of 42
    // fails. The compressed file must then remain as it was, byte for byte.
    QTest::newRow("FCEUX: set, not as expected")
        << Target::Fceux << Changes{{12036, 41}} << args({"--set", "lives=9", "--expect", "coins=42", "FILE"}) << 1
        << QByteArray() << QByteArray("quillborne: coins holds 41, not 42 as expected; nothing was written.\n")
        << Changes{};
    QTest::newRow("FCEUX: dry run") << Target::Fceux << Changes{} << args({"--set", "coins=0", "--dry-run", "FILE"})
                                    << 0 << QByteArray("coins: 42 -> 0\n") << QByteArray() << Changes{};
    // Console RAM from byte 386, work RAM from byte 6087: lives at 2232, item 3 at 13641.
    QTest::newRow("Mednafen, older magic: format")
        << Target::MednafenOldMagic << Changes{} << args({"--format", "FILE"}) << 0
        << QByteArray("Mednafen, uncompressed\n") << QByteArray() << Changes{};
    // Lives lies 0x736, that is 1846, bytes into the console RAM, so it is at 386 + 1846 = 2232.
    // Item 3 lies 7554 bytes into the work RAM, which gives 6087 + 7554 = 13641.
    QTest::newRow("Mednafen, older magic: set")
        << Target::MednafenOldMagic << Changes{} << args({"--set", "lives=9", "--set", "item3=P-Wing", "FILE"}) << 0
        << QByteArray() << QByteArray() << Changes{{2232, 9}, {13641, 8}};
    QTest::newRow("copies with print") << Target::Example << Changes{} << args({"--copies", "--print", "FILE"}) << 2
                                       << QByteArray()
                                       << QByteArray("quillborne: --copies goes alone. Try 'quillborne --help'.\n")
                                       << Changes{};
    // The option takes the word after it as the copy, so FILE is used up and no save state is
    // left. That is why the message asks for one.
    QTest::newRow("restore without a state") << Target::Example << Changes{} << args({"--restore", "FILE"}) << 2
                                             << QByteArray()
                                             << QByteArray("quillborne: --restore needs a save state. Try "
                                                           "'quillborne --help'.\n")
                                             << Changes{};
    QTest::newRow("format with print") << Target::Example << Changes{} << args({"--format", "--print", "FILE"}) << 2
                                       << QByteArray()
                                       << QByteArray("quillborne: --format goes alone. Try 'quillborne --help'.\n")
                                       << Changes{};
}

// Each row goes through the same steps: build the file, put the real paths into the texts, take a
// lock if the row wants one, run the program, let the lock go, and compare. The texts can be
// completed only after the file has its final name.
void TestStatusCommands::commandLine()
{
    QFETCH(Target, target);
    QFETCH(Changes, before);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(Changes, after);

    // 16 KiB is 16384 bytes, enough for the 14069 that the status needs. The short file keeps the
    // fixture's own bytes, because the example status would not fit into 2000.
    SaveStateFixture fixture(target == Target::Short ? 2000 : 16 * 1024);
    QByteArray bytes = fixture.bytes();
    const bool readLocked = target == Target::PosixReadLocked || target == Target::OfdReadLocked;
    const bool named = target == Target::Named || target == Target::NamedNoField;
    // The targets not named here are treated apart: the FCEUX and Mednafen files are written
    // below, and the short file and the one that is not there have no use for the example.
    if (target == Target::Example || target == Target::Locked || readLocked || named) {
        bytes = changed(exampleState(fixture), before);
        fixture.write(bytes);
    }
    // This is the decoded state before the command runs. It is kept beside the packed file,
    // because the check after a write compares decoded states.
    const QByteArray state = changed(Fceux::payload(), before);
    if (target == Target::Fceux) {
        bytes = Fceux::file(state, true);
        fixture.write(bytes);
    } else if (target == Target::MednafenOldMagic) {
        bytes = changed(mednafenOldMagic(), before);
        // The check comes before the program runs, so a fixture that could not be read is reported
        // here and not as a puzzling answer of the command.
        QCOMPARE(bytes.size(), 14401);
        fixture.write(bytes);
    }
    // For a file that is not there just the name is made. The fixture's own file stays in the
    // folder and serves later to show that nothing was added beside it.
    QString path = target == Target::Missing ? QDir(fixture.dir()).filePath(QStringLiteral("gone.ss0"))
                                             : fixture.path();
    if (named) {
        // From here on fixture.path() names nothing, so the rest of the test has to go through
        // path. The file is moved and not copied, so the folder still holds a single state.
        const QString name = QDir(fixture.dir()).filePath(
            target == Target::Named ? QStringLiteral("coins=3") : QStringLiteral("Level=2.ss0"));
        QVERIFY(QFile::rename(path, name));
        path = name;
    }
    // The placeholder is replaced inside each word. Rows that use a bare name such as coins=3 have
    // no placeholder, so their word stays relative to the working folder.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("FILE"), path);
    // The error output is compared as raw bytes, so the paths go in with the encoding the system
    // uses for file names.
    err.replace("FILE", QFile::encodeName(path)).replace("DIR", QFile::encodeName(fixture.dir()));

#ifdef Q_OS_UNIX
    // The holders are optional, so that rows without a lock make none. They are declared out here
    // because the lock has to last until the program has ended.
    std::optional<LockHolder> lock;
    std::optional<RecordLockHolder> readLock;
    if (target == Target::Locked) {
        lock.emplace(path);
        // If the other process did not get its lock, the program would succeed and the row would
        // fail for the wrong reason. The test therefore stops here first.
        QVERIFY(lock->holds());
    } else if (readLocked) {
        readLock.emplace(path, target == Target::PosixReadLocked ? RecordLockHolder::Posix : RecordLockHolder::Ofd,
                         RecordLockHolder::Read);
        QVERIFY(readLock->holds());
    }
    const Run run = runProgram(arguments, fixture.dir());
    // The locks end before the results are compared, since a comparison that fails leaves the
    // function at once.
    lock.reset();
    readLock.reset();
#else
    if (target == Target::Locked || readLocked)
        QSKIP("Linux's locks; tests/windows has Windows' own");
    const Run run = runProgram(arguments, fixture.dir());
#endif

    // The error text is compared first. A failed comparison ends the test, so when the program
    // refuses unexpectedly the report shows its message and not just a different exit code.
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
    // A command that fails for want of a file must not create one: the path is still empty, and
    // the folder lists the fixture's file alone.
    if (target == Target::Missing) {
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files), QStringList{QStringLiteral("Super Mario Bros 3.ss0")});
    } else if (named) {
        QCOMPARE(readAll(path), changed(bytes, after));
    } else if (target == Target::Fceux && !after.isEmpty()) {
        // Packing the state again may give other compressed bytes for the same content, so the two
        // are compared decoded. Rows that write nothing fall through to the last branch, where the
        // file has to be identical as it stands.
        const QByteArray written = fixture.bytes();
        QCOMPARE(Fceux::payloadOf(written), changed(state, after));
        // An uncompressed FCEUX state holds this value at byte 12, so the line shows that the
        // rewritten file is still a compressed one.
        QVERIFY(Fceux::u32At(written, 12) != 0xFFFFFFFFu);
    } else {
        // With an empty list this demands that no byte has moved. With changes it demands exactly
        // those and no others.
        QCOMPARE(fixture.bytes(), changed(bytes, after));
    }
}

// Exit code 1 stands for content that cannot be read as a state, 2 for a file of a fitting shape
// whose status is implausible, and 0 for one that is accepted. The column with the error text is
// completed by the test for code 1 and stands in full for code 2.
void TestStatusCommands::whatIsNoStateOfTheGame_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err"); // "Cannot read file FILE: " + err + ".\n" where exitCode is 1
    QTest::addColumn<Changes>("after");

    const QStringList set = {QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("FILE")};
    const QStringList print = {QStringLiteral("--print"), QStringLiteral("FILE")};
    const QStringList format = {QStringLiteral("--format"), QStringLiteral("FILE")};
    // The start must not be longer than the size asked for. The filling value 5 matters for the
    // rows further down: it is what lives, suit and coins hold in files where nothing else is
    // written there.
    const auto padded = [](QByteArray start, qsizetype size) {
        start.append(QByteArray(size - start.size(), '\x05'));
        return start;
    };
    // A BizHawk state: a zip archive whose first entry is Core.bin.
    const QByteArray zip = padded(QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + QByteArray(16, '\0')
                                      + QByteArray("\x08\x00\x00\x00Core.bin", 12),
                                  20000);
    // 2 x 16 KiB of PRG and 1 x 8 KiB of CHR: 40976 bytes in all.
    const QByteArray romHeader("NES\x1a\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    // The length is the header and what it declares: 16 + 2 * 16384 + 8192 = 40976. The match
    // between the two is what this row is about; a longer file with the same header appears
    // further down.
    const QByteArray rom = padded(romHeader, 40976);
    // An old dumper's name in bytes 7-15, where NES 2.0 keeps its size bits: read
    // as those, the PRG would be 770 units and the file no ROM of its length.
    const QByteArray dumpedRom = padded(QByteArray("NES\x1a\x02\x01\x01", 7) + "DiskDude!", 40976);
    // A 512-byte trainer before the PRG (flag 6 bit 2): 41488 bytes in all.
    const QByteArray trainerRom = padded(QByteArray("NES\x1a\x02\x01\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16), 41488);
    // The lengths are given for these literals because they contain zero bytes, at which a plain C
    // string would end. The sixteen bytes are the eight of the PNG signature, the length of the
    // first chunk and its type.
    const QByteArray png = padded(QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16), 20000);
    // The three damaged states differ in the form, the byte and the bit that is changed. Each is
    // made by changing one byte of a good file, so the rest would still read as an FCEUX state.
    QByteArray plainFceux = Fceux::file(Fceux::payload(), false);
    plainFceux[0] = 'G'; // 'F' ^ 1
    QByteArray topBitFceux = Fceux::file(Fceux::payload(), false);
    topBitFceux[0] = '\xc6'; // 'F' ^ 0x80
    QByteArray compressedFceux = Fceux::file(Fceux::payload(), true);
    compressedFceux[2] = 'R'; // 'S' ^ 1
    const QByteArray damaged = "its first bytes are one bit away from those of FCEUX save states: it looks like a "
                               "damaged one, which Quillborne does not edit";

    // The reason names what the file is, which helps a player who picked the wrong file more than
    // a remark on its length would. At 20000 bytes it is long enough to hold a NESten status.
    QTest::newRow("zip: set") << zip << set << 1 << QByteArray()
                              << QByteArray("it is a zip archive (a zipped ROM, or a BizHawk save state?), not a save state "
                                            "Quillborne can edit")
                              << Changes{};
    // --format gives the same refusal as --set, so a file that cannot be edited is not given a
    // format's name either.
    QTest::newRow("zip: format") << zip << format << 1 << QByteArray()
                                 << QByteArray("it is a zip archive (a zipped ROM, or a BizHawk save state?), not a save state "
                                               "Quillborne can edit")
                                 << Changes{};
    QTest::newRow("ROM of its header's length: set")
        << rom << set << 1 << QByteArray() << QByteArray("it is a NES ROM, not a save state Quillborne can edit")
        << Changes{};
    QTest::newRow("ROM with an old dumper's name in its header: set")
        << dumpedRom << set << 1 << QByteArray()
        << QByteArray("it is a NES ROM, not a save state Quillborne can edit") << Changes{};
    QTest::newRow("ROM with a trainer: set")
        << trainerRom << set << 1 << QByteArray()
        << QByteArray("it is a NES ROM, not a save state Quillborne can edit") << Changes{};
    QTest::newRow("PNG: print") << png << print << 1 << QByteArray()
                                << QByteArray("it is a PNG image, not a save state Quillborne can edit") << Changes{};
    // An empty file has to reach the check of the length without any read of its first bytes.
    QTest::newRow("empty: set") << QByteArray() << set << 1 << QByteArray()
                                << QByteArray("at 0 bytes it is too short to be a save state Quillborne can edit: a "
                                              "NESten state holds at least 14069 bytes")
                                << Changes{};
    QTest::newRow("11480 bytes: set") << QByteArray(11480, '\x01') << set << 1 << QByteArray()
                                      << QByteArray("at 11480 bytes it is too short to be a save state Quillborne "
                                                    "can edit: a NESten state holds at least 14069 bytes")
                                      << Changes{};
    // 8 MiB is 8388608 bytes, so this file is one byte over and the message shows 8388609.
    QTest::newRow("over 8 MiB: set") << QByteArray(8 * 1024 * 1024 + 1, '\x01') << set << 1 << QByteArray()
                                     << QByteArray("at 8388609 bytes it is too large to be a save state "
                                                   "Quillborne can edit")
                                     << Changes{};
    QTest::newRow("plain FCEUX, one bit of its magic flipped: set")
        << plainFceux << set << 1 << QByteArray() << damaged << Changes{};
    QTest::newRow("plain FCEUX, the top bit of its first byte flipped: set")
        << topBitFceux << set << 1 << QByteArray() << damaged << Changes{};
    QTest::newRow("compressed FCEUX, one bit of its magic flipped: set")
        << compressedFceux << set << 1 << QByteArray() << damaged << Changes{};

    // Longer than the ROM its header names: a NESten state may start so.
    QByteArray nesten = padded(romHeader, 50000);
    // The filling already puts a 5 here. The assignment states the value the row starts from, so
    // the row does not hang on the filling.
    nesten[1875] = 5;
    // The file is 50000 bytes long where the header accounts for 40976, so it is not taken for a
    // ROM. Its filling of 5 leaves the three cards outside their lists but not the items or the
    // suit, and 3 of 32 is no ground to refuse.
    QTest::newRow("NESten state that starts with a ROM's header: set")
        << nesten << set << 0 << QByteArray() << QByteArray() << Changes{{1875, 9}};

    // The status's codes: nearly all outside them is no status of this game.
    QByteArray foreign = padded(QByteArray(), 16384);
    // Offsets 14034 to 14064 are 31 bytes. The suit, at 1891, keeps the filling 5, which is
    // Tanooki Suit and inside its list, so the message counts 31 of 32.
    for (qsizetype at = 14034; at <= 14064; ++at)
        foreign[at] = '\xc8'; // 200 in all 28 items and 3 cards
    const QByteArray outside = "quillborne: 31 of the 32 suit, card and item bytes of FILE lie outside their lists, "
                               "so it plainly holds no status of Super Mario Bros 3; nothing was written. --force "
                               "writes all the same.\n";
    QTest::newRow("status outside its codes: set")
        << foreign << set << 2 << QByteArray() << outside << Changes{};
    // Lives does hold 5, so the condition is met, and the refusal still comes. A condition that
    // holds does not stand in for --force.
    QTest::newRow("status outside its codes: expect")
        << foreign << QStringList{QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("--expect"),
                                  QStringLiteral("lives=5"), QStringLiteral("FILE")}
        << 2 << QByteArray() << outside << Changes{};
    // The dry run has to refuse as well, since it is meant to show what the real command would do.
    QTest::newRow("status outside its codes: dry run")
        << foreign << QStringList{QStringLiteral("--dry-run"), QStringLiteral("--set"), QStringLiteral("lives=9"),
                                  QStringLiteral("FILE")}
        << 2 << QByteArray() << outside << Changes{};
    QTest::newRow("status outside its codes: set with --force")
        << foreign << QStringList{QStringLiteral("--force"), QStringLiteral("--set"), QStringLiteral("lives=9"),
                                  QStringLiteral("FILE")}
        << 0 << QByteArray() << QByteArray() << Changes{{1875, 9}};
    // Printing does not judge the content: the code is 0 and the bytes come out as numbers. Lives,
    // suit and coins show the filling of 5, which for the suit has a text.
    QTest::newRow("status outside its codes: print")
        << foreign << print << 0
        << QByteArray("lives=5\nsuit=Tanooki Suit\ncoins=5\ncard1=200\ncard2=200\ncard3=200\n")
               + [] {
                     QByteArray items;
                     // The items are numbered from 1 in the keys, although their offsets count
                     // from 14034, so item 28 is the last line.
                     for (int n = 1; n <= 28; ++n)
                         items += "item" + QByteArray::number(n) + "=200\n";
                     return items;
                 }()
        << QByteArray() << Changes{};
    QByteArray oneOutside = foreign;
    // The value 1 is a valid code both for items and for cards, so the whole range is brought
    // inside its lists before single bytes are put outside again.
    for (qsizetype at = 14034; at <= 14064; ++at)
        oneOutside[at] = '\x01';
    // Item 5 is at 14034 + 4 = 14038. A lone odd byte may come from a hack or from play, and the
    // command still writes.
    oneOutside[14038] = '\xc8'; // item 5 alone
    QTest::newRow("one item outside its codes: set")
        << oneOutside << set << 0 << QByteArray() << QByteArray() << Changes{{1875, 9}};
    // The line between the two: 24 of the 32 outside is still written, 25 is not.
    QByteArray mostOutside = oneOutside;
    // The loop covers items 1 to 24. Item 5, already outside, is among them, so the total is
    // exactly 24 and not 25.
    for (qsizetype at = 14034; at < 14034 + 24; ++at)
        mostOutside[at] = '\xc8';
    QTest::newRow("24 bytes outside their codes: set")
        << mostOutside << set << 0 << QByteArray() << QByteArray() << Changes{{1875, 9}};
    QByteArray tooManyOutside = mostOutside;
    // Offset 14058 is item 25, still 1 until here, which brings the count to 25 and over the line.
    tooManyOutside[14034 + 24] = '\xc8';
    QTest::newRow("25 bytes outside their codes: set")
        << tooManyOutside << set << 2 << QByteArray()
        << QByteArray("quillborne: 25 of the 32 suit, card and item bytes of FILE lie outside their lists, so it "
                      "plainly holds no status of Super Mario Bros 3; nothing was written. --force writes all "
                      "the same.\n")
        << Changes{};
}

// Each file is left byte for byte as it was, but where the command writes.
void TestStatusCommands::whatIsNoStateOfTheGame()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(Changes, after);

    // The fixture starts empty and takes the row's content whole, so the length of the file is
    // that of the content, down to 0 bytes.
    SaveStateFixture fixture(0);
    fixture.write(content);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("FILE"), fixture.path());
    // The rows with code 1 share the same beginning and end of the message, so they carry just the
    // reason. The placeholder added here is filled in by the line that follows.
    if (exitCode == 1)
        err = "Cannot read file FILE: " + err + ".\n";
    err.replace("FILE", QFile::encodeName(fixture.path()));
    const Run run = runProgram(arguments, fixture.dir());
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(fixture.bytes(), changed(content, after));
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
    // The file that is pushed aside stays reachable under this second name, so the test can read
    // what the command had written into it.
    const QString kept = QDir(fixture.dir()).filePath(QStringLiteral("old.ss0"));
    // Lives 9 and coins 77 differ from the example's 5 and 42 and from the 30 and 31 the command
    // writes. A stray write into the new file would therefore show, whichever byte it hit.
    QByteArray newer = bytes;
    newer[1875] = 9;
    newer[14068] = 77;

    StatusCommands::Command command;
    command.mode = StatusCommands::Command::Mode::Set;
    // The list is bound by reference and the command stores pointers to its entries, so the list
    // has to outlast the call to Run(). The order is lives, suit, coins, and so on, as --print
    // shows it.
    const auto &fields = Status::fields();
    command.sets = {{&fields[0], 30}, {&fields[2], 31}}; // lives, coins
    StatusCommands::Outcome outcome;
    {
        bool replaced = false;
        // The callback sees the transfers of the command with their kind and offset. It waits for
        // the write at 1875, lives, so the file is swapped after the command has checked it and
        // before the write of coins at 14068.
        TransferSeam seam([&](Transfer transfer, qint64 offset) {
            if (transfer == Transfer::Write && offset == 1875 && !replaced) {
                // The flag limits the swap to one, and the check after the run proves it took
                // place. Without that check a command that made no such write would not be noticed
                // here.
                replaced = true;
                replaceFile(fixture.path(), kept, newer);
            }
        });
        outcome = StatusCommands::Run(command, fixture.path());
        QVERIFY(replaced);
    }
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.out, QString());
    // The newline is checked first because the next line cuts off the last character before it
    // takes the message apart.
    QVERIFY(outcome.err.endsWith(QLatin1Char('\n')));
    // The message names the byte that failed, the field already written, and the copy kept of the
    // state. That copy must equal the state from before the first write, since the player needs it
    // to undo the half that went through.
    QCOMPARE(copyNamedAfter(outcome.err.chopped(1),
                            QStringLiteral("Cannot write byte 14068 of file %1: another file has taken its place")
                                .arg(fixture.path()),
                            QStringLiteral("Lives"), QLatin1Char(' ')),
             bytes);
    QCOMPARE(fixture.bytes(), newer); // the emulator's file, untouched
    QByteArray old = bytes;
    old[1875] = 30; // written before the file was replaced
    QCOMPARE(readAll(kept), old);
#endif
}

// After a power cut a rename may have lasted while the data of the file it put in
// place did not, or the rename may be lost: the new file is flushed before the
// rename, the folder after it. strace shows the program's calls in their order.
void TestStatusCommands::setFlushesTheNewFileBeforeTheRenameAndTheFolderAfter()
{
#ifdef Q_OS_WIN
    QSKIP("Linux's system calls, file-size limits and mounts.");
#else
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed: scripts/debian-packages.txt lists it");
    // The state is a compressed FCEUX one, which is replaced as a whole through a new file. A
    // NESten state is written in place, byte by byte, and would show no rename.
    SaveStateFixture fixture(0, QStringLiteral("slot.fc0"));
    fixture.write(Fceux::file(Fceux::payload(), true));
    // The log is searched for this path as text, so symbolic links in the temporary folder's path
    // are resolved first.
    const QString folder = QFileInfo(fixture.dir()).canonicalFilePath();
    const QString target = folder + QStringLiteral("/slot.fc0");
    // The log lies in a folder of its own, so that opening it is not mistaken for the making of a
    // new file beside the state.
    QTemporaryDir logFolder;
    const QString log = logFolder.filePath(QStringLiteral("calls"));

    QProcess process;
    // The option -f follows threads and children, and -s 4096 keeps long paths from being cut,
    // which would break the comparison of names. The double dash ends strace's own options, so
    // --set reaches the program.
    startWithoutDisplay(process, strace,
                        {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-s"), QStringLiteral("4096"),
                         QStringLiteral("-o"), log, QStringLiteral("-e"),
                         QStringLiteral("trace=open,openat,close,fsync,fdatasync,linkat,rename,renameat,renameat2"),
                         QStringLiteral("--"), QStringLiteral(QUILLBORNE_PROGRAM), QStringLiteral("--set"),
                         QStringLiteral("lives=9"), fixture.path()},
                        // In the sanitized build: LeakSanitizer cannot run under ptrace.
                        {QStringLiteral("ASAN_OPTIONS=detect_leaks=0")});
    QVERIFY(process.waitForFinished(30000));
    // strace writes to its log file, so anything on the error output would be a complaint, and the
    // log could not be relied on.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    QByteArray expected = Fceux::payload();
    // The status is checked too, so that the order of calls is judged for a command that did its
    // work. Lives is at 41 + 0x736 = 41 + 1846 = 1887 of the decoded state.
    expected[41 + 0x736] = 9;
    QCOMPARE(Fceux::payloadOf(fixture.bytes()), expected);

    // One call a line, "pid name(arguments) = result"; a call that another
    // thread's interrupted comes in two parts, joined here.
    QStringList calls;
    // The first half of an interrupted call is kept by its thread's number, since several threads
    // may each have one open at the same time.
    QHash<QString, QString> unfinished;
    const QRegularExpression split(QStringLiteral("^(\\d+) +(.*)$"));
    const QRegularExpression resumed(QStringLiteral("^<\\.\\.\\. \\w+ resumed>(.*)$"));
    for (const QString &line : QString::fromUtf8(readAll(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = split.match(line);
        // A line of another shape stops the test and is shown. Skipping it could hide one of the
        // calls that are looked for.
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const QString pid = m.captured(1);
        QString call = m.captured(2);
        if (call.endsWith(QLatin1String(" <unfinished ...>"))) {
            // The marker with the space before it is 17 characters long. What is left is the
            // beginning of the call, ready for its second half to be appended.
            unfinished[pid] = call.chopped(17);
            // Nothing is added to the list yet. An interrupted call takes its place where it
            // returns, so a flush counts as done only once it has finished.
            continue;
        }
        const QRegularExpressionMatch rest = resumed.match(call);
        if (rest.hasMatch())
            call = unfinished.take(pid) + rest.captured(1);
        calls << call;
    }
    // For example, openat(AT_FDCWD, "/x", O_RDONLY) = 3 gives the name openat, the text between
    // the brackets, and 3. A failed call gives a negative number, and lines that are no calls do
    // not match.
    const QRegularExpression shape(QStringLiteral("^(\\w+)\\((.*)\\) += (-?\\d+)"));
    const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    // The quoted texts of a call come back in their order, so for a rename the first is the old
    // name and the second the new one. Escapes remain as strace wrote them.
    const auto strings = [&](const QString &arguments) {
        QStringList found;
        for (const QRegularExpressionMatch &m : quoted.globalMatch(arguments))
            found << m.captured(1);
        return found;
    };
    // A value of -1 means none yet, for the descriptor and for the positions below. Position 0 is
    // a real one, which is why the checks compare with 0 and do not test for zero.
    int newFile = -1;  // its descriptor
    QString newName;
    int newFileFlushed = -1; // the index of each call
    int renamed = -1;
    int folderFlushed = -1;
    // The folder may be open through more than one descriptor at a time, so all of them are kept,
    // and a flush of any counts.
    QSet<int> folderHandles;
    // The loop walks the calls once and carries the state along: which descriptor is the new file,
    // what its name is, and whether the rename has happened. Each call is judged by what came
    // before it.
    for (int i = 0; i < calls.size(); ++i) {
        const QRegularExpressionMatch m = shape.match(calls[i]);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        const QString arguments = m.captured(2);
        const int result = m.captured(3).toInt();
        const QStringList paths = strings(arguments);
        // Failed opens are passed over, because a program may try one way of making the file and
        // then fall back to another. The test for paths comes before the first one is read.
        if ((name == QLatin1String("open") || name == QLatin1String("openat")) && result >= 0 && !paths.isEmpty()) {
            // Unnamed in the folder where the file system has such files, else
            // under a hidden name of its own.
            if (paths.first() == folder && arguments.contains(QLatin1String("O_TMPFILE"))) {
                // Such a file has no name so far: the path in the call is the folder itself. The
                // name comes later with linkat.
                newFile = result;
            } else if (paths.first().startsWith(folder + QStringLiteral("/.slot.fc0."))
                       && arguments.contains(QLatin1String("O_CREAT"))) {
                newFile = result;
                newName = paths.first();
            } else if (paths.first() == folder && arguments.contains(QLatin1String("O_DIRECTORY"))) {
                folderHandles.insert(result);
            }
        } else if (name == QLatin1String("linkat") && result == 0 && paths.size() == 2 && newFile >= 0
                   && paths[0] == QStringLiteral("/proc/self/fd/%1").arg(newFile)) {
            newName = paths[1]; // the name it is swapped in under
        } else if (name == QLatin1String("close")) {
            const int fd = arguments.toInt();
            // The system hands out a descriptor's number again once it is closed. If the number
            // were kept, a later flush of some other file could pass for the one that is looked
            // for.
            if (fd == newFile && renamed < 0)
                newFile = -1; // closed before the rename: what follows is not its flush
            folderHandles.remove(fd);
        } else if (name == QLatin1String("fsync") || name == QLatin1String("fdatasync")) {
            const int fd = arguments.toInt();
            // Only a flush before the rename counts, and the first one is kept. A flush after it
            // would come too late to protect the data.
            if (fd == newFile && renamed < 0 && newFileFlushed < 0)
                newFileFlushed = i;
            // A flush of the folder before the rename says nothing about the new name, so it is
            // ignored here.
            if (folderHandles.contains(fd) && renamed >= 0 && folderFlushed < 0)
                folderFlushed = i;
        } else if (name.startsWith(QLatin1String("rename")) && result == 0 && paths.size() == 2
                   && paths[0] == newName && paths[1] == target) {
            renamed = i;
        }
    }
    // The whole list goes into each message, since a failure can be understood just from the calls
    // that were made.
    const QString seen = calls.join(QLatin1Char('\n'));
    QVERIFY2(!newName.isEmpty(), qPrintable(QStringLiteral("no new file beside the state:\n") + seen));
    QVERIFY2(renamed >= 0, qPrintable(QStringLiteral("the new file was not renamed over the state:\n") + seen));
    QVERIFY2(newFileFlushed >= 0 && newFileFlushed < renamed,
             qPrintable(QStringLiteral("the new file was not flushed before the rename:\n") + seen));
    // folderFlushed stays -1 when no such flush was seen, and -1 is not above any position, so
    // this one comparison covers both cases.
    QVERIFY2(folderFlushed > renamed, qPrintable(QStringLiteral("the folder was not flushed after the rename:\n") + seen));
#endif
}

// A file-size limit cuts the new file short: the command fails and the state
// stays as it was, whole, with no new file left beside it.
void TestStatusCommands::setCutShortLeavesTheStateWhole()
{
#ifdef Q_OS_WIN
    QSKIP("Linux's system calls, file-size limits and mounts.");
#else
    SaveStateFixture fixture(0, QStringLiteral("slot.fc0"));
    const QByteArray bytes = Fceux::file(Fceux::payload(), true);
    fixture.write(bytes);
    // The limit is a compile-time constant, so the lambda that runs in the child can use it
    // without capturing anything.
    constexpr rlim_t limit = 1024;
    QVERIFY(bytes.size() > qsizetype(limit)); // else the limit would cut nothing

    QProcess process;
    // An ignored signal stays ignored across exec. The default is therefore restored first, so
    // that the program passes only if it deals with the signal itself and not because the test's
    // own process happened to ignore it.
    process.setChildProcessModifier([] {
        // Only calls that are safe after fork(): the program itself runs after exec,
        // and must not be killed by the signal the limit sends.
        std::signal(SIGXFSZ, SIG_DFL);
        // The soft and the hard limit are equal, so the program cannot simply raise the soft one
        // again. The limit holds for files and not for the pipes through which the test reads the
        // output.
        struct rlimit small = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    startWithoutDisplay(process, QStringLiteral(QUILLBORNE_PROGRAM),
                        {QStringLiteral("--set"), QStringLiteral("lives=9"), fixture.path()});
    QVERIFY(process.waitForFinished(30000));
    // A process killed by the signal would end as a crash. Checking this first tells that case
    // from an ordinary failure with a message.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("Cannot write file %1: the new file that would replace it could not be written: "
                            "the file would grow past the size limit.\n")
                 .arg(fixture.path()));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(fixture.bytes(), bytes);
    QCOMPARE(folderEntries(fixture.dir()), QStringList{QStringLiteral("slot.fc0")});
#endif
}

// The save state's folder mounted read-only, in a mount namespace of the
// program's own: --set says so, --print still reads.
void TestStatusCommands::readOnlyFileSystem()
{
#ifdef Q_OS_WIN
    QSKIP("Linux's system calls, file-size limits and mounts.");
#else
    SaveStateFixture fixture;
    const QByteArray bytes = exampleState(fixture);
    // The shell gets the folder as $0 and the command as $@, so no path is pasted into the script
    // and spaces in it do no harm. The folder is mounted onto itself read-only, and exec then puts
    // the command in the shell's place, so the exit code is the command's own.
    const auto run = [&](const QStringList &command) {
        QProcess process;
        startWithoutDisplay(process, QStringLiteral("unshare"),
                            QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                        QStringLiteral("private"), QStringLiteral("--"), QStringLiteral("sh"),
                                        QStringLiteral("-c"),
                                        QStringLiteral("mount --bind -o ro \"$0\" \"$0\" || exit 99; exec \"$@\""),
                                        fixture.dir()}
                                + command);
        Run result;
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
            result.out = process.readAllStandardOutput();
            result.err = process.readAllStandardError();
        }
        return result;
    };
    // The same steps are tried with a command that does nothing. If that fails, the mount could
    // not be made on this machine, and the test is skipped and not counted as failed.
    const Run probe = run({QStringLiteral("true")});
    if (probe.exitCode != 0)
        QSKIP(qPrintable(QStringLiteral("No read-only mount can be made here (root's rights and unshare are "
                                        "needed): ") + QString::fromLocal8Bit(probe.err)));

    // The mount exists in the namespace of this one process and goes away with it, so the fixture
    // can still be read and removed by the test as usual.
    const Run set = run({QStringLiteral(QUILLBORNE_PROGRAM), QStringLiteral("--set"), QStringLiteral("lives=9"),
                         fixture.path()});
    QCOMPARE(set.err, "Cannot open file " + QFile::encodeName(fixture.path()) + ". It is on a read-only file system.\n");
    QCOMPARE(set.exitCode, 1);
    const Run print = run({QStringLiteral(QUILLBORNE_PROGRAM), QStringLiteral("--print"), fixture.path()});
    QCOMPARE(print.err, QByteArray());
    QCOMPARE(print.out, examplePrint);
    // The test reads the file through its own, ordinary view of the folder, and nothing has
    // changed.
    QCOMPARE(fixture.bytes(), bytes);
#endif
}

// The help text is compared with its line breaks and columns, so a changed option, range or
// wording has to be changed here too.
void TestStatusCommands::helpListsTheOptionsWithAnExampleEach()
{
    const Run run = runProgram({QStringLiteral("--help")}, QDir::tempPath());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // Each format's files in the column of the options' descriptions.
    const QString column(24, QLatin1Char(' '));
    // The list is built from the formats the program serves, so a new format need not be added by
    // hand. Two spaces and a name filled up to 22 make 24 columns, which is where the following
    // lines of a description are indented to.
    QString formatsListed = QStringLiteral("Save states, each told by its content, whatever its name:\n");
    for (const ServedFormat &format : Served::formats())
        formatsListed += QStringLiteral("  ") + format.name.leftJustified(22)
            + QString(format.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + column) + QLatin1Char('\n');
    // Each part is searched for on its own, so the order of the parts and any text between them is
    // not checked. Within a part each character counts.
    const QByteArray expected[] = {
        "Usage: quillborne [options] [save-state]\n"
        "  or:  quillborne --print [--json] save-state\n"
        "  or:  quillborne --format save-state\n"
        "  or:  quillborne --set key=value... [--expect key=value...] [--dry-run] [--force] [--no-backup] [--] "
        "save-state\n"
        "  or:  quillborne --copies save-state\n"
        "  or:  quillborne --restore copy save-state\n"
        "  or:  quillborne --live[=[host:]port] [--print [--json] | --format | --set key=value...]\n",
        "  --print               Prints the status in the save state, one key=value line\n"
        "                        per field, and ends. Example: --print 'World 1.ss0'\n"
        "  --json                With --print: prints one JSON object instead: each\n"
        "                        key's number, and for a suit, card or item its list's\n"
        "                        text under key + \"Text\" (null where the list has none).\n"
        "                        Example: --print --json 'World 1.ss0'\n"
        "  --format              Prints which emulator's save state the file is, and in\n"
        "                        which form, as its content shows, and ends. Example:\n"
        "                        --format 'World 1.fc0'\n"
        "  --set <key=value>     Writes value into the field key of the save state, and\n"
        "                        no other byte; more key=value words may follow, and\n"
        "                        --set may be repeated. A copy of the state as it was is\n"
        "                        kept first (see --no-backup). Example: --set lives=99\n"
        "                        item1=P-Wing 'World 1.ss0'\n"
        "  --expect <key=value>  With --set: writes nothing unless the field key holds\n"
        "                        value when the write begins; more key=value words may\n"
        "                        follow. Example: --set lives=99 --expect lives=4 'World\n"
        "                        1.ss0'\n"
        "  --dry-run             With --set: prints 'key: old -> new' for each field\n"
        "                        that would change, and writes nothing. Example: --set\n"
        "                        coins=0 --dry-run 'World 1.ss0'\n"
        "  --force               With --set: writes even when more than 24 of the 32\n"
        "                        suit, card and item bytes lie outside their lists, which\n"
        "                        --set otherwise refuses as no status of this game, and\n"
        "                        into a running game whose name does not name Super Mario\n"
        "                        Bros 3. Example: --set lives=5 --force 'Hack.ss0'\n",
        "  --live <[host:]port>  Takes the game running in an emulator in place of a\n"
        "                        save state, for the window and for --print, --format and\n"
        "                        --set alike: RetroArch with its network commands on, or\n"
        "                        FCEUX or Mesen 2 running quillborne-live.lua, at\n"
        "                        127.0.0.1 port 55355 unless --live=PORT or\n"
        "                        --live=HOST:PORT names another. With --format it prints\n"
        "                        the emulator, the game's name and whether it is paused.\n"
        "                        --set writes only into a game whose name names Super\n"
        "                        Mario Bros 3 (see --force), and says which fields did\n"
        "                        not hold, as the game wrote them again. Example: --live\n"
        "                        --set lives=99\n",
#ifdef Q_OS_UNIX
        "  --no-backup           With --set: keeps no copy of the save state as it was\n"
        "                        before the change (by default kept in\n"
        "                        $XDG_STATE_HOME/quillborne/backups,\n"
        "                        ~/.local/state/quillborne/backups where it is not set).\n"
        "                        Example: --set lives=5 --no-backup 'World 1.ss0'\n",
#endif
        "Fields of --set and --expect:\n"
        "  lives                 a number from 0 to 99.\n"
        "  suit                  Mario, Super Mario, Fire Suit, Racoon Suit, Frog Suit,\n"
        "                        Tanooki Suit, Hammer Suit or a code from 0 to 6.\n"
        "  coins                 a number from 0 to 99.\n"
        "  card1 to card3        None, Mushroom, Flower, Star or a code from 0 to 3.\n"
        "  item1 to item28       None, Mushroom, Flower, Leaf, Frog, Tanooki, Hammer\n"
        "                        Suit, Cloud, P-Wing, Star, Anchor, Hammer, Whistle,\n"
        "                        Music Box or a code from 0 to 13.\n"
        "--expect also takes any number from 0 to 255, as --print shows it.\n"
        "An entry may be written in any case and without its spaces and hyphens\n"
        "(pwing), by a start that fits it alone (suit=tanooki), and as Raccoon.\n",
        "Edits the player status in Super Mario Bros 3 save states of " + Served::names(QStringLiteral("and")).toUtf8()
            + ".\n",
        formatsListed.toUtf8(),
    };
    // On a failure the whole help text is printed, because the part that was not found would not
    // show what stands there instead.
    for (const QByteArray &part : expected)
        QVERIFY2(run.out.contains(part), run.out.constData());
#ifdef Q_OS_WIN
    // The folder's name has another length here, so the lines break elsewhere. Runs of white space
    // are reduced to single spaces first, and just the words are compared.
    QVERIFY2(run.out.simplified().contains("--no-backup With --set: keeps no copy of the save state as it was before the "
                                           "change (by default kept in %LOCALAPPDATA%\\Quillborne\\backups). "
                                           "Example: --set lives=5 --no-backup 'World 1.ss0'"),
             run.out.constData());
#endif
}

namespace {

// The program with the copies kept in stateHome, local time in Berlin.
Run withCopiesIn(const QString &stateHome, const QStringList &arguments, const QString &folder)
{
    // The copies go below the folder given, so the tests neither read nor add to those of the
    // person who runs them. The fixed time zone gives an offset of +0100 or +0200, by the season,
    // which a later check relies on.
    return runProgram(bytesOf(arguments),
                      environmentWith({QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                       QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("TZ=Europe/Berlin"),
#ifdef Q_OS_WIN
                                       QStringLiteral("LOCALAPPDATA=") + QDir::toNativeSeparators(stateHome)
#else
                                       QStringLiteral("XDG_STATE_HOME=") + stateHome
#endif
                      }),
                      folder);
}

// --copies' lines: the time, a tab, the path; the times checked as they read.
QStringList listedPaths(const Run &run)
{
    QStringList paths;
    // The expression is built once and shared by the calls. It demands date, time and offset
    // before the tab, and what follows the tab is the path.
    static const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\\t(.+)$"));
    for (const QString &text : QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        // A line that does not fit is kept with a note and not dropped. The number of lines stays
        // true, and the bad one shows up in whatever comparison fails.
        paths << (match.hasMatch() ? match.captured(1) : QStringLiteral("not a line of --copies: ") + text);
    }
    return paths;
}

} // namespace

// The test is one story: no copies, two changes, two copies, the older one put back, and a third
// copy made by that. Lives goes from 5 to 1 to 2 and back to 5, so each copy can be told by that
// byte.
void TestStatusCommands::copiesAreListedAndPutBack()
{
    QTemporaryDir stateHome;
    SaveStateFixture fixture;
    const QByteArray state = exampleState(fixture); // lives 5
    const QString path = fixture.path();
    const auto run = [&](const QStringList &arguments) { return withCopiesIn(stateHome.path(), arguments, fixture.dir()); };

    // Having no copies is not an error: nothing is printed, and the code is 0.
    Run none = run({QStringLiteral("--copies"), path});
    QCOMPARE(none.err, QByteArray());
    QCOMPARE(none.out, QByteArray());
    QCOMPARE(none.exitCode, 0);

    // Each command keeps the state as it found it, so the first copy holds lives 5 and the second
    // lives 1. The file itself ends with 2, which is in no copy yet.
    for (const char *lives : {"lives=1", "lives=2"})
        QCOMPARE(run({QStringLiteral("--set"), QLatin1String(lives), path}).exitCode, 0);
    const Run listed = run({QStringLiteral("--copies"), path});
    QCOMPARE(listed.err, QByteArray());
    QCOMPARE(listed.exitCode, 0);
    const QStringList copies = listedPaths(listed);
    QCOMPARE(copies.size(), 2);
    // Newest first: the state before the second --set, then before the first.
    QVERIFY2(copies[0].contains(QStringLiteral(" #2 ")) && copies[1].contains(QStringLiteral(" #1 ")),
             listed.out.constData());
    QCOMPARE(readAll(copies[0]), changed(state, {{1875, 1}}));
    QCOMPARE(readAll(copies[1]), state);
#ifdef Q_OS_UNIX
    // The time in the name, local with its offset, and the state's extension.
    QVERIFY2(QRegularExpression(QStringLiteral(" #1 \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\+0[12]00\\.ss0$"))
                 .match(copies[1])
                 .hasMatch(),
             qPrintable(copies[1]));
#endif

    // The older copy is put back, not the newest, so that the path given is shown to decide and
    // not the position in the list.
    const Run restored = run({QStringLiteral("--restore"), copies[1], path});
    QCOMPARE(restored.err, QByteArray());
    QCOMPARE(restored.out, QByteArray());
    QCOMPARE(restored.exitCode, 0);
    QCOMPARE(fixture.bytes(), state);
    // Hidden files are listed as well, so a temporary file left behind by the restoring would be
    // found.
    QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Super Mario Bros 3.ss0")});
    // Putting a copy back replaces the state, so the state with lives 2 is kept first, as number
    // 3. A restore can thereby itself be undone.
    const QStringList after = listedPaths(run({QStringLiteral("--copies"), path}));
    QCOMPARE(after.size(), 3);
    QVERIFY2(after[0].contains(QStringLiteral(" #3 ")), qPrintable(after[0]));
    QCOMPARE(readAll(after[0]), changed(state, {{1875, 2}})); // the state it replaced
    // The two earlier copies are still there in the same order: the one that was put back is
    // copied and not moved.
    QCOMPARE(after.mid(1), copies);
}

void TestStatusCommands::restoreRefuses_data()
{
    // The text is the end of a copy's name, from the number on; the test puts the real copy's
    // beginning before it.
    QTest::addColumn<QString>("copy"); // "other": another state's copy; else planted under the state's copies' name
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("another state's copy") << QStringLiteral("other") << QByteArray()
                                          << QStringLiteral("it is not one of the copies kept of");
    // The name is that of a genuine copy, so the name check passes and the content has to be what
    // stops the command.
    QTest::newRow("no save state") << QStringLiteral("#9 2026-01-01 00.00.00.000+0100.ss0")
                                   << QByteArray("no save state") << QStringLiteral("it is no save state");
    // Empty content tells the test to plant no file at all, so the path looks right but leads
    // nowhere.
    QTest::newRow("missing") << QStringLiteral("#9 2026-01-01 00.00.00.000+0100.ss0") << QByteArray()
                             << QStringLiteral("there is no such file");
}

// One real copy is made first, since its path gives the folder and the start of the name for the
// planted one. After the refusal the state, the list of copies and that copy must be as before.
void TestStatusCommands::restoreRefuses()
{
    QFETCH(QString, copy);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir stateHome;
    SaveStateFixture fixture;
    exampleState(fixture);
    const auto run = [&](const QStringList &arguments) { return withCopiesIn(stateHome.path(), arguments, fixture.dir()); };
    QCOMPARE(run({QStringLiteral("--set"), QStringLiteral("lives=1"), fixture.path()}).exitCode, 0);
    const QByteArray state = fixture.bytes();
    const QStringList copies = listedPaths(run({QStringLiteral("--copies"), fixture.path()}));
    QCOMPARE(copies.size(), 1);
    QString given;
    // Both fixtures use the same file name in folders of their own, so the file name alone cannot
    // tell whose copy it is.
    SaveStateFixture namesake;
    if (copy == QLatin1String("other")) {
        exampleState(namesake);
        QCOMPARE(run({QStringLiteral("--set"), QStringLiteral("lives=1"), namesake.path()}).exitCode, 0);
        // value(0) gives an empty text when no copy is listed, where an index would run past the
        // end. The comparison of the message then fails instead.
        given = listedPaths(run({QStringLiteral("--copies"), namesake.path()})).value(0);
    } else {
        // Beside the real copy, named as one: "NAME (HASH) " is the real one's start.
        given = copies[0].left(copies[0].indexOf(QStringLiteral(") #")) + 2) + copy;
        if (!content.isEmpty()) {
            // The file is closed when this block ends, before the program is started, so the
            // planted content is on disk for it to read.
            QFile planted(given);
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write(content);
        }
    }
    const QString folder = QFileInfo(copies[0]).path();
    // The list is taken after the planting, so the planted file belongs to it. A refused command
    // must not keep a copy either, so the list has to be the same afterwards.
    QStringList before = QDir(folder).entryList(QDir::Files);
    const Run refused = run({QStringLiteral("--restore"), given, fixture.path()});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.out, QByteArray());
    const QString err = QString::fromUtf8(refused.err);
    // The beginning and end of the message are the same for the three rows. The reason between
    // them may contain a path or further words, so it is only searched for.
    QVERIFY2(err.startsWith(QStringLiteral("Cannot put back %1: ").arg(given)) && err.contains(why)
                 && err.endsWith(QStringLiteral(", so nothing was written.\n")),
             refused.err.constData());
    QCOMPARE(fixture.bytes(), state);
    QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    // The state now holds lives 1, and the copy holds the 5 from before the change, so setting
    // that byte back gives the copy's expected content.
    QCOMPARE(readAll(copies[0]), changed(state, {{1875, 5}}));
}

// The class with its Q_OBJECT macro is declared in this source file and not in a header, so the
// code moc generates for it has to be included below, after the class.
QUILLBORNE_TEST_MAIN(TestStatusCommands)
#include "tst_statuscommands.moc"
