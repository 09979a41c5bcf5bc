// SPDX-License-Identifier: GPL-3.0-or-later
// The command line on the running game: the built program run with --live
// against a stand-in for RetroArch's command port, whose two memories are
// compared whole before and after every command.
#include "LiveGame.h"
#include "LiveStandIn.h"
#include "StreamErrors.h"
#include "ProgramRun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

// Bytes set in the memories, by their addresses in the console's address space.
using Changes = QList<QPair<int, int>>;

// Addresses are the console's own. Lives and Suit lie in console RAM, $0000-$07FF; Items and Coins
// lie in work RAM, which starts at $6000, so an index into the work RAM buffer is the address less
// 0x6000.
constexpr int Lives = 0x736;
constexpr int Suit = 0x746;
constexpr int Items = 0x7D80; // item1; cards at $7D9C
constexpr int Coins = 0x7DA2;

// The index is the code a byte in memory holds: P-Wing is 8, so item1=pwing must write 08, and
// Hammer is 11, so item28=hammer must write 0B. The order must not change, and the 14 entries
// match the n % 14 used below.
const char *const itemNames[] = {"None", "Mushroom", "Flower", "Leaf", "Frog", "Tanooki", "Hammer Suit",
                                 "Cloud", "P-Wing", "Star", "Anchor", "Hammer", "Whistle", "Music Box"};

// Console RAM and work RAM with a pattern of their own around the status:
// lives 4, Super Mario, coins 10, the cards Mushroom, Flower, Star, item n the
// code n % 14.
QPair<QByteArray, QByteArray> memories(bool foreign = false)
{
    // The sizes are those of the two memories served: 0x800 bytes from $0000 and 0x2000 bytes from
    // $6000.
    QByteArray console(0x800, '\0');
    QByteArray work(0x2000, '\0');
    // Both factors are odd, so 256 bytes in a row are all different. A write that lands one byte
    // off, or copies a neighbour, therefore shows when the memories are compared whole.
    for (int i = 0; i < console.size(); ++i)
        console[i] = char((i * 7 + 3) & 0xff);
    for (int i = 0; i < work.size(); ++i)
        work[i] = char((i * 13 + 5) & 0xff);
    console[Lives] = 4;
    console[Suit] = 1;
    // Item n is at $7D80 + n - 1, so item28 is at $7D9B. Item 8 holds 8, P-Wing, while items 14
    // and 28 hold 0, None. The foreign value 0xEE, 238, is far beyond the last item code, 13.
    for (int n = 1; n <= 28; ++n)
        work[Items - 0x6000 + n - 1] = char(foreign ? 0xEE : n % 14);
    // Counting from $7D9B, item28's address, puts the three cards at $7D9C-$7D9E, directly after
    // the items. A write may therefore run from the last item into the cards.
    for (int n = 1; n <= 3; ++n)
        work[0x7D9B - 0x6000 + n] = char(n);
    // Coins stand alone after $7D9F-$7DA1, which keep their pattern bytes, so a write that ran
    // across them would have to carry bytes of no field.
    work[Coins - 0x6000] = 10;
    return {console, work};
}

// The pair is taken by value, so the caller's memories stay as they were. An address must be below
// 0x800 or within $6000-$7FFF, as nothing here checks it: $7D9E becomes index 0x1D9E of the work
// RAM, but $5FFF would become -1.
QPair<QByteArray, QByteArray> changed(QPair<QByteArray, QByteArray> memory, const Changes &changes)
{
    for (const auto &[address, value] : changes) {
        if (address < 0x800)
            memory.first[address] = char(value);
        else
            memory.second[address - 0x6000] = char(value);
    }
    return memory;
}

// Only the port is given, so the host is the program's default, which its messages name as
// 127.0.0.1.
QStringList live(quint16 port, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--live=%1").arg(port)} + arguments;
}

// The WRITE_CORE_MEMORY lines the stand-in received, and in how many datagrams.
QSet<QByteArray> writeLines(const QList<QByteArray> &datagrams, int *carrying)
{
    // A set forgets order and repeats: the tests fix which lines are sent, not their sequence, and
    // a line sent twice counts once.
    QSet<QByteArray> lines;
    *carrying = 0;
    for (const QByteArray &datagram : datagrams) {
        // A datagram counts once however many write lines it holds, so a count of 1 means that all
        // fields went out together.
        bool writes = false;
        for (const QByteArray &line : datagram.split('\n')) {
            if (line.startsWith("WRITE_CORE_MEMORY")) {
                lines << line;
                writes = true;
            }
        }
        *carrying += writes;
    }
    return lines;
}

// Whether a write of these lines covers any of $7D9F-$7DA1, which belong to no field.
bool crossesGap(const QSet<QByteArray> &lines)
{
    // The end is one past the last byte written; the command and the address are the two words
    // taken off. "WRITE_CORE_MEMORY 7d9b 0B 03 00 03" has six words, so it ends at $7D9B + 4 =
    // $7D9F and only touches the gap. One more byte would end at $7DA0 and count as crossing it.
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.split(' ');
        const int start = words.value(1).toInt(nullptr, 16);
        const int end = start + int(words.size()) - 2;
        if (start <= 0x7DA1 && end > 0x7D9F)
            return true;
    }
    return false;
}

// Written out by hand from the values that memories() sets without foreign, in the order the
// program prints its fields. The two must be changed together.
QString expectedPrint()
{
    QString text = QStringLiteral("lives=4\nsuit=Super Mario\ncoins=10\ncard1=Mushroom\ncard2=Flower\ncard3=Star\n");
    for (int n = 1; n <= 28; ++n)
        text += QStringLiteral("item%1=%2\n").arg(n).arg(QLatin1String(itemNames[n % 14]));
    return text;
}

} // namespace

// Lets the enumeration be a column of test data and be fetched again. The macro has to stand
// outside any namespace, hence its place here.
Q_DECLARE_METATYPE(LiveStandIn::Fault)

class TestLiveCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void print()
    {
        LiveStandIn game;
        game.setMemories(memories().first, memories().second);
        const quint16 port = game.open();
        const Run printed = runProgram(live(port, {QStringLiteral("--print")}));
        QCOMPARE(printed.err, QByteArray());
        QCOMPARE(printed.exitCode, 0);
        QCOMPARE(QString::fromUtf8(printed.out), expectedPrint());

        const Run json = runProgram(live(port, {QStringLiteral("--print"), QStringLiteral("--json")}));
        QCOMPARE(json.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(json.out).object();
        // The 34 fields are lives, suit, coins, three cards and 28 items. The other 32 keys are as
        // many as the fields that hold a code with a name: the suit, the cards and the items.
        // item8Text is one of them.
        QCOMPARE(object.size(), 34 + 32);
        QCOMPARE(object.value(QStringLiteral("coins")).toInt(), 10);
        QCOMPARE(object.value(QStringLiteral("item8Text")).toString(), QStringLiteral("P-Wing"));

        const Run format = runProgram(live(port, {QStringLiteral("--format")}));
        QCOMPARE(format.exitCode, 0);
        QCOMPARE(format.out, QByteArray("emulator=RetroArch\ngame=Super Mario Bros. 3 (test)\npaused=no\n"));

        // A host named by the user, here one that is the loopback.
        const Run named = runProgram({QStringLiteral("--live=localhost:%1").arg(port), QStringLiteral("--format")});
        QCOMPARE(named.err, QByteArray());
        QCOMPARE(named.out, format.out);

        // memories() gives the same bytes at each call, so a fresh copy serves as the state before
        // the commands.
        QCOMPARE(game.console(), memories().first);
        QCOMPARE(game.work(), memories().second);
        // Each command asks in one datagram.
        QCOMPARE(game.datagrams().size(), 4);
    }

    // Each row starts from memories(). The column changes holds the bytes that must differ
    // afterwards, and writes the exact command lines that must have been sent; both are needed,
    // since a write of an equal value leaves no trace in memory.
    void set_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QSet<QByteArray>>("writes");
        // Fields that do not touch get a line each, with the address in lower case hex and the
        // bytes in upper case: 42 coins go out as 2A. The names also show that case and the hyphen
        // of P-Wing do not matter.
        QTest::newRow("fields apart, around the gap")
            << QStringList{QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("card3=flower"),
                           QStringLiteral("coins=42"), QStringLiteral("item1=pwing")}
            << 0 << QByteArray() << QByteArray()
            << Changes{{Lives, 9}, {0x7D9E, 2}, {Coins, 42}, {Items, 8}}
            << QSet<QByteArray>{"WRITE_CORE_MEMORY 736 09", "WRITE_CORE_MEMORY 7d80 08", "WRITE_CORE_MEMORY 7d9e 02",
                                "WRITE_CORE_MEMORY 7da2 2A"};
        // The addresses $7D9B-$7D9E follow one another, so four fields become one line of four
        // bytes: Hammer 11, Star 3, None 0, Star 3.
        QTest::newRow("neighbours in one run")
            << QStringList{QStringLiteral("--set"), QStringLiteral("item28=hammer"), QStringLiteral("card1=star"),
                           QStringLiteral("card2=none"), QStringLiteral("card3=star")}
            << 0 << QByteArray() << QByteArray() << Changes{{0x7D9B, 11}, {0x7D9C, 3}, {0x7D9D, 0}, {0x7D9E, 3}}
            << QSet<QByteArray>{"WRITE_CORE_MEMORY 7d9b 0B 03 00 03"};
        // A value that is already there is still written, so the line is expected although no byte
        // changes.
        QTest::newRow("what it holds already") << QStringList{QStringLiteral("--set"), QStringLiteral("lives=4")} << 0
                                               << QByteArray() << QByteArray() << Changes{}
                                               << QSet<QByteArray>{"WRITE_CORE_MEMORY 736 04"};
        QTest::newRow("expectation met")
            << QStringList{QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("--expect"),
                           QStringLiteral("lives=4")}
            << 0 << QByteArray() << QByteArray() << Changes{{Lives, 9}}
            << QSet<QByteArray>{"WRITE_CORE_MEMORY 736 09"};
        // The suit byte is 1, Super Mario, so the expectation fails before anything is sent: exit
        // code 1 and no write line, even though lives itself could have been set.
        QTest::newRow("expectation failed")
            << QStringList{QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("--expect"),
                           QStringLiteral("suit=fire")}
            << 1 << QByteArray()
            << QByteArray("quillborne: suit holds Super Mario, not Fire Suit as expected; nothing was written.\n")
            << Changes{} << QSet<QByteArray>{};
        // Only real differences are listed: coins are 10 already and get no line, while item2
        // holds code 2, Flower, and would become Leaf.
        QTest::newRow("dry run")
            << QStringList{QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("coins=10"),
                           QStringLiteral("item2=leaf"), QStringLiteral("--dry-run")}
            << 0 << QByteArray("lives: 4 -> 9\nitem2: Flower -> Leaf\n") << QByteArray() << Changes{}
            << QSet<QByteArray>{};
    }
    void set()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(Changes, changes);
        QFETCH(QSet<QByteArray>, writes);
        LiveStandIn game;
        game.setMemories(memories().first, memories().second);
        const Run run = runProgram(live(game.open(), arguments));
        // The error output is compared first because QCOMPARE leaves the test at the first
        // mismatch, and the program's own message explains more than a wrong exit code.
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
        const auto expected = changed(memories(), changes);
        QCOMPARE(game.console(), expected.first);
        QCOMPARE(game.work(), expected.second);
        int carrying = 0;
        const QSet<QByteArray> written = writeLines(game.datagrams(), &carrying);
        QCOMPARE(written, writes);
        // All writes of one command must share a datagram, and a command that writes nothing must
        // send no write at all.
        QCOMPARE(carrying, writes.isEmpty() ? 0 : 1);
        QVERIFY(!crossesGap(written));
    }

    // The game writes lives again every frame: the write does not hold, and says so.
    void notHeld()
    {
        LiveStandIn game(LiveStandIn::Fault::Rewrites);
        game.setMemories(memories().first, memories().second);
        const Run run = runProgram(
            live(game.open(), {QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("coins=42")}));
        QCOMPARE(run.err, QByteArray("quillborne: lives did not hold: the game wrote it again.\n"));
        QCOMPARE(run.exitCode, 1);
        // The coins stay written although the command fails: exit code 1 here means that a field
        // did not hold, not that nothing was written.
        const auto expected = changed(memories(), {{Lives, LiveStandIn::RewrittenLives}, {Coins, 42}});
        QCOMPARE(game.console(), expected.first);
        QCOMPARE(game.work(), expected.second);
        int carrying = 0;
        QCOMPARE(writeLines(game.datagrams(), &carrying),
                 (QSet<QByteArray>{"WRITE_CORE_MEMORY 736 09", "WRITE_CORE_MEMORY 7da2 2A"}));
    }

    // Replies carry no request number: one to an earlier request that is still
    // queued must not pass for the answer to the next.
    void earlierRepliesDropped()
    {
        LiveStandIn emulator;
        emulator.setMemories(memories().first, memories().second);
        LiveAddress address;
        address.port = emulator.open();
        // LiveGame is used directly, not through the program, because the stray replies must
        // arrive between connecting and reading.
        LiveGame game(address);
        game.connectToGame();
        // Both strays are well formed and fit what the game is asked next. 63 is hex, so taking
        // the first for the answer would give 99 lives instead of 4, and taking the second would
        // change the game's name.
        emulator.sendUnasked("READ_CORE_MEMORY 736 63\n");
        emulator.sendUnasked("GET_STATUS PLAYING nes,Another,crc32=1\n");
        QCOMPARE(game.readAll().front(), 4);
        QCOMPARE(game.gameName(), QStringLiteral("Super Mario Bros. 3 (test)"));
    }

    // Only the emulator's port is heard: replies from another, even first, are not.
    void repliesFromElsewhereDropped()
    {
        LiveStandIn game(LiveStandIn::Fault::Impostor);
        game.setMemories(memories().first, memories().second);
        const Run printed = runProgram(live(game.open(), {QStringLiteral("--print")}));
        QCOMPARE(printed.err, QByteArray());
        QCOMPARE(QString::fromUtf8(printed.out), expectedPrint());
    }

    // Another game loaded since the pass connected: nothing is written into it.
    void anotherGameSinceConnecting()
    {
        LiveStandIn first;
        first.setMemories(memories().first, memories().second);
        LiveAddress address;
        address.port = first.open();
        LiveGame game(address);
        game.connectToGame();
        QCOMPARE(game.target(), QStringLiteral("the running game: RetroArch, Super Mario Bros. 3 (test)"));
        QVERIFY(game.namesThisGame());
        QVERIFY(!game.paused());
        // The new name still begins with Super Mario Bros. 3, so what must be noticed is the
        // change since connecting, not merely a game of another title.
        first.setGame("Super Mario Bros. 3 (other)");
        const Status::Field &lives = Status::fields().front();
        QVERIFY_THROWS_EXCEPTION(EWriteError, game.checkWritable({&lives}, false));
        QCOMPARE(first.console(), memories().first);
    }

    // Every failure says why and writes nothing; err holds %1 for the port.
    void failures_data()
    {
        QTest::addColumn<LiveStandIn::Fault>("fault");
        QTest::addColumn<QByteArray>("gameName");
        QTest::addColumn<bool>("foreign");   // the items all outside their list
        QTest::addColumn<bool>("elsewhere"); // nothing at the port asked
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // An err that ends in a newline is compared whole, one without is only the beginning of
        // the message, and an empty one means that nothing may be printed there.
        QTest::addColumn<QString>("err");
        QTest::addColumn<Changes>("changes");
        using F = LiveStandIn::Fault;
        const QByteArray smb3 = "Super Mario Bros. 3 (test)";
        const QByteArray zelda = "The Legend of Zelda (USA)";
        // One field lies in each memory, so a partial write by a failing command would show in one
        // or the other.
        const QStringList set = {QStringLiteral("--set"), QStringLiteral("lives=9"), QStringLiteral("coins=42")};
        const QStringList print = {QStringLiteral("--print")};
        QTest::newRow("no emulator")
            << F::None << smb3 << false << true << set << 1
            << QStringLiteral("No emulator answers at 127.0.0.1:%1. In RetroArch turn on Settings → Network → Network "
                              "Commands; in FCEUX or Mesen 2 load quillborne-live.lua.\n")
            << Changes{};
        QTest::newRow("no emulator, print")
            << F::None << smb3 << false << true << print << 1 << QStringLiteral("No emulator answers at 127.0.0.1:%1.")
            << Changes{};
        QTest::newRow("no game loaded") << F::Contentless << smb3 << false << false << set << 1
                                        << QStringLiteral("The emulator at 127.0.0.1:%1 runs no game: load Super Mario "
                                                          "Bros 3 in it first.\n")
                                        << Changes{};
        QTest::newRow("no memory map")
            << F::NoMemoryMap << smb3 << false << false << set << 1
            << QStringLiteral("The emulator's core has no memory map defined, so the game's memory cannot be reached. "
                              "In RetroArch switch the NES core to FCEUmm or Mesen.\n")
            << Changes{};
        // The message names $7D80, the first item, although only lives and coins are set: the
        // status is read before the write. Lives could be reached, yet it is not written either.
        QTest::newRow("work RAM not served")
            << F::NoWorkRam << smb3 << false << false << set << 1
            << QStringLiteral("The emulator does not serve the address $7D80: \"no descriptor for address\".\n")
            << Changes{};
        // Exit code 2 marks a refusal that comes from what the game is, where trouble with the
        // emulator or its answers gives 1.
        QTest::newRow("another game") << F::None << zelda << false << false << set << 2
                                      << QStringLiteral("quillborne: RetroArch runs \"The Legend of Zelda (USA)\", "
                                                        "which is not Super Mario Bros 3; nothing was written. --force "
                                                        "writes all the same.\n")
                                      << Changes{};
        QTest::newRow("another game, forced")
            << F::None << zelda << false << false << (set + QStringList{QStringLiteral("--force")}) << 0 << QString()
            << Changes{{Lives, 9}, {Coins, 42}};
        QTest::newRow("another game, print") << F::None << zelda << false << false << print << 0 << QString()
                                             << Changes{};
        // The 32 bytes are the suit, three cards and 28 items. Only the items hold 0xEE here,
        // hence 28 of 32, and the right game name does not help.
        QTest::newRow("no status of this game")
            << F::None << smb3 << true << false << set << 2
            << QStringLiteral("quillborne: 28 of the 32 suit, card and item bytes of the running game: RetroArch, "
                              "Super Mario Bros. 3 (test) lie outside their lists")
            << Changes{};
        QTest::newRow("garbage") << F::Garbage << smb3 << false << false << set << 1
                                 << QStringLiteral("The emulator's answer to a read at $0736 is malformed: "
                                                   "\"READ_CORE_MEMORY 736 ZZ\".\n")
                                 << Changes{};
        QTest::newRow("late") << F::Late << smb3 << false << false << set << 1
                              << QStringLiteral("The emulator at 127.0.0.1:%1 gave no answer within 250 ms. Is the "
                                                "game paused?\n")
                              << Changes{};
        // The reply carries 0A, the ten coins really held, but for $7DA3, one past the coins'
        // address. A plausible value must not be accepted when its address is not the one asked.
        QTest::newRow("another address") << F::OtherAddress << smb3 << false << false << set << 1
                                         << QStringLiteral("The emulator at 127.0.0.1:%1 answered what was not asked: "
                                                           "\"READ_CORE_MEMORY 7da3 0A\".\n")
                                         << Changes{};
        // With the next row this fixes that a reply must hold exactly as many bytes as were asked:
        // two for one is refused as much as none for one.
        QTest::newRow("too long") << F::TooLong << smb3 << false << false << set << 1
                                  << QStringLiteral("The emulator's answer to a read at $0736 is too long: 2 bytes for "
                                                    "1.\n")
                                  << Changes{};
        QTest::newRow("cut short") << F::CutShort << smb3 << false << false << set << 1
                                   << QStringLiteral("The emulator's answer to a read at $0736 is cut short: 0 of 1 "
                                                     "bytes.\n")
                                   << Changes{};
        QTest::newRow("no reply") << F::Silent << smb3 << false << false << set << 1
                                  << QStringLiteral("The emulator at 127.0.0.1:%1 gave no answer within 250 ms. Is the "
                                                    "game paused?\n")
                                  << Changes{};
    }
    void failures()
    {
        QFETCH(LiveStandIn::Fault, fault);
        QFETCH(QByteArray, gameName);
        QFETCH(bool, foreign);
        QFETCH(bool, elsewhere);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(Changes, changes);
        LiveStandIn game(fault, gameName);
        game.setMemories(memories(foreign).first, memories(foreign).second);
        quint16 port = game.open();
        if (elsewhere) {
            QUdpSocket free;
            QVERIFY(free.bind(QHostAddress::LocalHost, 0));
            port = free.localPort();
        }
        const Run run = runProgram(live(port, arguments));
        const QString said = QString::fromUtf8(run.err);
        // QString::arg warns when the text has no place for its argument, so the port is filled in
        // only where %1 occurs.
        const QString expected = err.contains(QLatin1String("%1")) ? err.arg(port) : err;
        if (expected.endsWith(QLatin1Char('\n')) || expected.isEmpty())
            QCOMPARE(said, expected);
        else
            QVERIFY2(said.startsWith(expected), qPrintable(said));
        QCOMPARE(run.exitCode, exitCode);
        const auto after = changed(memories(foreign), changes);
        QCOMPARE(game.console(), after.first);
        QCOMPARE(game.work(), after.second);
        if (changes.isEmpty()) {
            int carrying = 0;
            QVERIFY(writeLines(game.datagrams(), &carrying).isEmpty());
        }
    }
};

#ifdef Q_OS_LINUX
namespace {

// The file must exist, as no flag asks for its creation. The text goes out in a single call
// because the kernel takes an ID map whole and only once for a namespace; a short write counts as
// failure.
bool writeTo(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// A network of the test's own, with only the loopback, up: what the programs
// here bind and send reaches nothing else. Where the system allows no user
// namespace the test stays on the machine's loopback, at ports chosen at random.
void ownNetwork()
{
    // Both IDs are read before unshare(): in the new user namespace they have no mapping yet and
    // would read as the overflow ID.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The user namespace comes along because it gives an ordinary user the rights over a network
    // namespace that otherwise need root.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "No network namespace (%s): on the machine's loopback.\n", std::strerror(errno));
        return;
    }
    // This must come before gid_map: without privileges the kernel refuses a group map until
    // setgroups is denied.
    writeTo("/proc/self/setgroups", "deny");
    // The line reads "inside outside count": for user 1000 it is "0 1000 1", which makes that one
    // user root within the namespace and maps nobody else.
    writeTo("/proc/self/uid_map", QByteArray::number(uid).prepend("0 ") + " 1");
    writeTo("/proc/self/gid_map", QByteArray::number(gid).prepend("0 ") + " 1");
    // The loopback of a new network namespace starts down. The socket carries no data; it is only
    // the handle through which ioctl() reaches the interface.
    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (sock < 0 || ::ioctl(sock, SIOCGIFFLAGS, &request) != 0) {
        std::fprintf(stderr, "No loopback in the namespace\n");
        std::exit(1);
    }
    // The flags were read first so that IFF_UP is added to those already set, as SIOCSIFFLAGS
    // replaces them all.
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    if (::ioctl(sock, SIOCSIFFLAGS, &request) != 0) {
        std::fprintf(stderr, "Cannot bring the loopback up\n");
        std::exit(1);
    }
    ::close(sock);
}

} // namespace
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    // unshare() with CLONE_NEWUSER fails in a process that has more than one thread.
    ownNetwork(); // before any thread
#endif
    QCoreApplication app(argc, argv);
    TestLiveCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_livecommands.moc"
