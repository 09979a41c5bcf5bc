// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of RetroArch's network-command replies: exact syntax, the echoed
// address, the byte count, and the refusals in the player's words.
#include "LiveConnection.h"
#include "LiveGame.h"
#include "LiveReply.h"
#include "StreamErrors.h"

#include <QTest>

// Checks the text side of the live connection with no emulator and no window: how requests are
// spelled, whether a reply belongs to a request, and how the parsers turn a reply into bytes, a
// count or a status, or throw LiveReply::Error. Most tests come in pairs, where a _data slot fills
// a table and its namesake runs once for each row. Error rows of the reply table compare a piece
// of the message as well as the kind, so rewording an error can fail them. The later tests cover
// the address given to --live, the names taken for this game, and a host lookup replaced through a
// static hook.
Q_DECLARE_METATYPE(LiveReply::Error::Kind)

namespace {

// Picks the parser for a row of replies_data: Read goes to parseRead, anything else to parseWrite.
enum class Verb { Read, Write, Status };

} // namespace
// The macro specialises a Qt template in the global namespace, so it has to stand outside the
// unnamed one. It lets Verb be a column type.
Q_DECLARE_METATYPE(Verb)

class TestLiveReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The address goes out in lowercase hex without padding, the count in decimal (31, not 1f),
    // and each byte to write as two uppercase digits.
    void requests()
    {
        QCOMPARE(LiveReply::readRequest(0x7D80, 31), QByteArray("READ_CORE_MEMORY 7d80 31"));
        QCOMPARE(LiveReply::writeRequest(0x736, QByteArray("\x09\xff", 2)), QByteArray("WRITE_CORE_MEMORY 736 09 FF"));
        QCOMPARE(LiveReply::statusRequest(), QByteArray("GET_STATUS"));
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("answers");
        QTest::newRow("read") << QByteArray("READ_CORE_MEMORY 7d80 00\n") << QByteArray("READ_CORE_MEMORY 7d80 1") << true;
        // A refusal is still the answer to its request. If it were passed over here, the reason in
        // it would never reach the parser.
        QTest::newRow("read refused") << QByteArray("READ_CORE_MEMORY 7d80 -1 no memory map defined\n")
                                      << QByteArray("READ_CORE_MEMORY 7d80 1") << true;
        QTest::newRow("another address") << QByteArray("READ_CORE_MEMORY 7d81 00\n")
                                         << QByteArray("READ_CORE_MEMORY 7d80 1") << false;
        // 7d800 begins with 7d80, so comparing the start of the reply is not enough: the address
        // must end where the request's does.
        QTest::newRow("a longer address") << QByteArray("READ_CORE_MEMORY 7d800 00\n")
                                          << QByteArray("READ_CORE_MEMORY 7d80 1") << false;
        // The echo is compared as text. Requests carry lowercase addresses, so an uppercase one
        // does not match even though the number is the same.
        QTest::newRow("uppercase address") << QByteArray("READ_CORE_MEMORY 7D80 00\n")
                                           << QByteArray("READ_CORE_MEMORY 7d80 1") << false;
        // The command word counts too: a late reply to a write at the same address must not pass
        // for the read's.
        QTest::newRow("a write's reply") << QByteArray("WRITE_CORE_MEMORY 7d80 1\n")
                                         << QByteArray("READ_CORE_MEMORY 7d80 1") << false;
        QTest::newRow("write") << QByteArray("WRITE_CORE_MEMORY 736 1\n") << QByteArray("WRITE_CORE_MEMORY 736 09")
                               << true;
        QTest::newRow("status") << QByteArray("GET_STATUS CONTENTLESS") << QByteArray("GET_STATUS") << true;
        QTest::newRow("status word run on") << QByteArray("GET_STATUSX") << QByteArray("GET_STATUS") << false;
        QTest::newRow("version for status") << QByteArray("1.14.0\n") << QByteArray("GET_STATUS") << false;
    }
    // The local bool hides the slot of the same name, which is why the function under test is
    // called with its LiveReply:: prefix.
    void answers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, request);
        QFETCH(bool, answers);
        QCOMPARE(LiveReply::answers(reply, request), answers);
    }

    // reply to a read of count bytes at address (or a write there), and what it
    // gives: the bytes, or the error's kind and a piece of its words.
    void replies_data()
    {
        // Every row is parsed as a reply for address $7D80. For a read, count is the number of
        // bytes asked for; for a write, it is the number the reply must give back.
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind"); // -1: no error
        QTest::addColumn<QString>("why");
        const int none = -1;
        const auto kind = [](LiveReply::Error::Kind k) { return static_cast<int>(k); };
        using K = LiveReply::Error::Kind;
        // The length 3 is given because the data starts with a zero byte, which would otherwise
        // end the string at once. Hex digits are taken in either case.
        QTest::newRow("three bytes") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 00 0A ff\n") << 3
                                     << QByteArray("\x00\x0a\xff", 3) << none << QString();
        // The line end is optional, but no more than one is taken, as the row with two line ends
        // shows.
        QTest::newRow("no line end") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 08") << 1 << QByteArray("\x08")
                                     << none << QString();
        QTest::newRow("cut short") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 00 01\n") << 3 << QByteArray()
                                   << kind(K::CutShort) << QStringLiteral("cut short: 2 of 3 bytes");
        // A bare address is a read of nothing, so it counts as cut short (0 of 1) and not as
        // malformed. A write's reply without its count is malformed instead.
        QTest::newRow("no bytes") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80\n") << 1 << QByteArray()
                                  << kind(K::CutShort) << QStringLiteral("0 of 1");
        QTest::newRow("a byte too many") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 00 01\n") << 1
                                         << QByteArray() << kind(K::TooLong) << QStringLiteral("too long: 2 bytes for 1");
        // Each x becomes three characters, so the reply is 21 + 300 * 3 = 921 bytes long. The
        // message gives the size of the datagram and not a count of parsed bytes, which tells this
        // limit apart from the row above.
        QTest::newRow("datagram too long")
            << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80") + QByteArray(300, 'x').replace("x", " 00") << 256
            << QByteArray() << kind(K::TooLong) << QStringLiteral("too long: 921 bytes");
        // A byte is exactly two hex digits after exactly one space. This row and the next three
        // each break that in one way; a lenient number parser would take 000 and +1.
        QTest::newRow("three digits") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 000\n") << 1 << QByteArray()
                                      << kind(K::Malformed) << QStringLiteral("malformed");
        QTest::newRow("no hex") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 0g\n") << 1 << QByteArray()
                                << kind(K::Malformed) << QStringLiteral("malformed");
        QTest::newRow("sign") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 +1\n") << 1 << QByteArray()
                              << kind(K::Malformed) << QStringLiteral("malformed");
        QTest::newRow("two spaces") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80  00\n") << 1 << QByteArray()
                                    << kind(K::Malformed) << QStringLiteral("malformed");
        QTest::newRow("two line ends") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 00\n\n") << 1 << QByteArray()
                                       << kind(K::Malformed) << QStringLiteral("malformed");
        // The parser checks the address again by itself and does not rely on answers() having been
        // asked. The message names the address requested, not the one echoed.
        QTest::newRow("another address") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d81 00\n") << 1 << QByteArray()
                                         << kind(K::Malformed) << QStringLiteral("a read at $7D80 is malformed");
        // This reason has a kind of its own because the player can act on it by switching the
        // core. Any other reason, as in the next row, is Refused and quoted.
        QTest::newRow("no memory map") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 -1 no memory map defined\n")
                                       << 1 << QByteArray() << kind(K::NoMemoryMap)
                                       << QStringLiteral("no memory map defined, so the game's memory cannot be "
                                                         "reached. In RetroArch switch the NES core to FCEUmm or Mesen");
        QTest::newRow("no descriptor") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 -1 no descriptor for address\n")
                                       << 1 << QByteArray() << kind(K::Refused)
                                       << QStringLiteral("does not serve the address $7D80: \"no descriptor for address\"");
        // -1 alone is no refusal: the reason has to follow it.
        QTest::newRow("refusal with no reason") << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 -1\n") << 1
                                                << QByteArray() << kind(K::Malformed) << QStringLiteral("malformed");
        // The escape character is shown as a space, hence the two spaces after -1, so a reply
        // cannot put control characters into the message.
        QTest::newRow("control in reason")
            << Verb::Read << QByteArray("READ_CORE_MEMORY 7d80 -1 \x1b[2Jgone\n") << 1 << QByteArray()
            << kind(K::Malformed) << QStringLiteral("malformed: \"READ_CORE_MEMORY 7d80 -1  [2Jgone\"");
        QTest::newRow("written") << Verb::Write << QByteArray("WRITE_CORE_MEMORY 7d80 31\n") << 31 << QByteArray()
                                 << none << QString();
        QTest::newRow("written no line end") << Verb::Write << QByteArray("WRITE_CORE_MEMORY 7d80 1") << 1
                                             << QByteArray() << none << QString();
        // 1f would be 31 in hex, the very count expected. The row shows that the count is read as
        // decimal only.
        QTest::newRow("write count in hex") << Verb::Write << QByteArray("WRITE_CORE_MEMORY 7d80 1f\n") << 31
                                            << QByteArray() << kind(K::Malformed) << QStringLiteral("a write at $7D80");
        // 0031 has the right value but too many digits, so the length of the number is checked
        // besides its value.
        QTest::newRow("write count too long") << Verb::Write << QByteArray("WRITE_CORE_MEMORY 7d80 0031\n") << 31
                                              << QByteArray() << kind(K::Malformed) << QStringLiteral("malformed");
        QTest::newRow("write no count") << Verb::Write << QByteArray("WRITE_CORE_MEMORY 7d80\n") << 1 << QByteArray()
                                        << kind(K::Malformed) << QStringLiteral("malformed");
        QTest::newRow("write no map") << Verb::Write << QByteArray("WRITE_CORE_MEMORY 7d80 -1 no memory map defined\n")
                                      << 1 << QByteArray() << kind(K::NoMemoryMap) << QStringLiteral("FCEUmm or Mesen");
    }
    // One body serves both outcomes. A row that expects an error passes only through the catch,
    // and a row that expects none only through the try.
    void replies()
    {
        QFETCH(Verb, verb);
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QString, why);
        try {
            if (verb == Verb::Read)
                QCOMPARE(LiveReply::parseRead(reply, 0x7D80, count), bytes);
            else
                QCOMPARE(LiveReply::parseWrite(reply, 0x7D80), count);
            // Reached when nothing was thrown. A row that expects an error fails here if the
            // parser took the reply and gave back the same empty bytes or count as the row.
            QCOMPARE(kind, -1);
        } catch (const LiveReply::Error &error) {
            // Comes first so that an error nobody expected is reported with its own words and not
            // as two unequal numbers.
            QVERIFY2(kind >= 0, qPrintable(error.why()));
            QCOMPARE(static_cast<int>(error.kind()), kind);
            QVERIFY2(error.why().contains(why), qPrintable(error.why()));
        }
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("emulator");
        using S = LiveReply::Status::State;
        const auto state = [](S s) { return static_cast<int>(s); };
        // The crc32 form carries no emulator name, and RetroArch is filled in for it. The form
        // with emulator= gives the name itself.
        QTest::newRow("RetroArch") << QByteArray("GET_STATUS PLAYING nes,Super Mario Bros. 3 (USA),crc32=a1b2c3d4\n")
                                   << true << state(S::Playing) << QStringLiteral("Super Mario Bros. 3 (USA)")
                                   << QStringLiteral("RetroArch");
        // The name holds a comma of its own, so it runs from the first comma to the last: the
        // system stands before it and the checksum or emulator after it.
        QTest::newRow("commas in the name")
            << QByteArray("GET_STATUS PAUSED nes,Super Mario Bros. 3 (USA, Europe),crc32=0\n") << true
            << state(S::Paused) << QStringLiteral("Super Mario Bros. 3 (USA, Europe)") << QStringLiteral("RetroArch");
        QTest::newRow("bridge") << QByteArray("GET_STATUS PLAYING nes,smb3.nes,emulator=Mesen 2\n") << true
                                << state(S::Playing) << QStringLiteral("smb3.nes") << QStringLiteral("Mesen 2");
        // With no content loaded there is neither a game nor an emulator name, and the status is
        // still valid.
        QTest::newRow("contentless") << QByteArray("GET_STATUS CONTENTLESS") << true << state(S::Contentless)
                                     << QString() << QString();
        QTest::newRow("UTF-8 name") << QByteArray("GET_STATUS PLAYING nes,Mario 3 \xc3\xa9t\xc3\xa9,emulator=FCEUX")
                                    << true << state(S::Playing) << QStringLiteral("Mario 3 été")
                                    << QStringLiteral("FCEUX");
        // In a name each control character becomes U+FFFD, the line break inside it too, and the
        // status stays valid. In a malformed reply they make spaces instead.
        QTest::newRow("controls in name shown as text")
            << QByteArray("GET_STATUS PLAYING nes,A\x1b[2J\nB,crc32=1\n") << true << state(S::Playing)
            << QStringLiteral("A\uFFFD[2J\uFFFDB") << QStringLiteral("RetroArch");
        // In the invalid rows the 0 and the empty strings only fill the columns: the test never
        // fetches them.
        QTest::newRow("no checksum") << QByteArray("GET_STATUS PLAYING nes,Super Mario Bros. 3\n") << false << 0
                                     << QString() << QString();
        QTest::newRow("checksum no hex") << QByteArray("GET_STATUS PLAYING nes,SMB3,crc32=xyz\n") << false << 0
                                         << QString() << QString();
        // Nine hex digits are one more than a 32-bit checksum can have. Fewer than eight are
        // accepted, as crc32=0 above shows.
        QTest::newRow("checksum too long") << QByteArray("GET_STATUS PLAYING nes,SMB3,crc32=123456789\n") << false
                                           << 0 << QString() << QString();
        QTest::newRow("no system") << QByteArray("GET_STATUS PLAYING ,SMB3,crc32=1\n") << false << 0 << QString()
                                   << QString();
        QTest::newRow("unknown state") << QByteArray("GET_STATUS RUNNING nes,SMB3,crc32=1\n") << false << 0
                                       << QString() << QString();
        QTest::newRow("empty emulator") << QByteArray("GET_STATUS PLAYING nes,SMB3,emulator=\n") << false << 0
                                        << QString() << QString();
        // Well formed apart from its length of 23 + 900 + 8 = 931 bytes, so only the size limit
        // can turn it down.
        QTest::newRow("too long") << QByteArray("GET_STATUS PLAYING nes,") + QByteArray(900, 'a')
                + QByteArray(",crc32=1") << false << 0 << QString() << QString();
        QTest::newRow("version") << QByteArray("1.14.0\n") << false << 0 << QString() << QString();
    }
    void status()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        try {
            const LiveReply::Status status = LiveReply::parseStatus(reply);
            // Getting here means the parser accepted the reply, so an invalid row fails at this
            // line before its filler values are compared.
            QVERIFY(valid);
            QFETCH(int, state);
            QFETCH(QString, game);
            QFETCH(QString, emulator);
            QCOMPARE(static_cast<int>(status.state), state);
            QCOMPARE(status.game, game);
            QCOMPARE(status.emulator, emulator);
        } catch (const LiveReply::Error &error) {
            QVERIFY2(!valid, qPrintable(error.why()));
        }
    }

    void address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("named");
        // Empty text stands for the defaults. The last column is false as long as the text gives
        // no host, as with a port alone.
        QTest::newRow("default") << QString() << true << QStringLiteral("127.0.0.1:55355") << false;
        QTest::newRow("port") << QStringLiteral("4000") << true << QStringLiteral("127.0.0.1:4000") << false;
        QTest::newRow("host") << QStringLiteral("handheld.local:55355") << true
                              << QStringLiteral("handheld.local:55355") << true;
        // An IPv6 host keeps its brackets, which part its own colons from the one before the port.
        // It counts as named although it is a loopback address.
        QTest::newRow("IPv6") << QStringLiteral("[::1]:55355") << true << QStringLiteral("[::1]:55355") << true;
        // Ports run from 1 to 65535; this row and the next lie just outside at either end.
        QTest::newRow("port 0") << QStringLiteral("0") << false << QString() << false;
        QTest::newRow("port too big") << QStringLiteral("65536") << false << QString() << false;
        QTest::newRow("no port") << QStringLiteral("host:") << false << QString() << false;
        QTest::newRow("words") << QStringLiteral("my host:1") << false << QString() << false;
    }
    void address()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QString why;
        const std::optional<LiveAddress> address = LiveAddress::parse(text, &why);
        QCOMPARE(address.has_value(), valid);
        if (!valid) {
            QCOMPARE(why, QStringLiteral("--live takes PORT or HOST:PORT, not '%1'.").arg(text));
            // An invalid row ends here, since address is empty and must not be dereferenced below.
            return;
        }
        QFETCH(QString, shown);
        QFETCH(bool, named);
        QCOMPARE(address->shown(), shown);
        QCOMPARE(address->named, named);
    }

    void namesThisGame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("names");
        QTest::newRow("full") << QStringLiteral("Super Mario Bros. 3 (USA)") << true;
        QTest::newRow("short") << QStringLiteral("smb3") << true;
        // Differs from the full name in case and also lacks the period after BROS.
        QTest::newRow("case") << QStringLiteral("SUPER MARIO BROS 3") << true;
        // This name has Mario without the 3 and the next has a 3 without Mario, so neither part is
        // enough alone.
        QTest::newRow("another Mario") << QStringLiteral("Super Mario Bros. (World)") << false;
        QTest::newRow("another game") << QStringLiteral("Zelda 3") << false;
    }
    void namesThisGame()
    {
        QFETCH(QString, name);
        QFETCH(bool, names);
        QCOMPARE(LiveGame::namesGame(name), names);
    }

    // A name is looked up once per game: a lookup blocks, and the window
    // retries a game that does not answer every few seconds.
    void aHostNotFoundIsLookedUpOnce()
    {
        int lookUps = 0;
        // Stands in for the system's resolver, so the test needs no network and can count the
        // calls.
        LiveConnection::SetLookUp([&lookUps](const QString &) {
            ++lookUps;
            QHostInfo info;
            info.setError(QHostInfo::HostNotFound);
            info.setErrorString(QStringLiteral("Host not found"));
            return info;
        });
        LiveAddress address;
        address.host = QStringLiteral("handheld.invalid");
        address.named = true;
        // One LiveGame serves all three attempts, because the failed lookup is remembered per
        // game; a new one each time would look up again.
        LiveGame game(address);
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                game.connectToGame();
                QFAIL("a host that cannot be found was connected to");
            } catch (const EReadError &error) {
                // The later attempts must give the same message, though they no longer ask the
                // resolver.
                QCOMPARE(error.message(), QStringLiteral("Cannot find the host handheld.invalid: Host not found"));
            }
        }
        // The hook is static and refers to the local counter, so it is emptied before the
        // comparison, which leaves the function if it fails.
        LiveConnection::SetLookUp({});
        QCOMPARE(lookUps, 1);
    }
};

// No part of this needs a screen, so the main function sets up no GUI application.
QTEST_GUILESS_MAIN(TestLiveReply)
#include "tst_livereply.moc"
