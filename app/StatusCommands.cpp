// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusCommands.h"

#include "Backups.h"
#include "Copies.h"
#include "FailureText.h"
#include "StatusFile.h"
#include "StatusSave.h"
#include "StreamErrors.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <exception>
#include <optional>

namespace StatusCommands {

namespace {

// The top of the range --expect accepts. accepted() also compares a limit with this value to
// choose between the words "byte" and "code", so a changed limit changes the wording of refusals
// too.
constexpr int ByteMax = 255;

bool isCount(const Status::Field &field)
{
    return field.kind == Status::Kind::Count;
}

// The highest value --set writes into a field; --expect compares any byte, since
// --print shows any byte.
int setMax(const Status::Field &field)
{
    // Codes count from 0, so a list of nine entries gives 8. The limit follows the list: an added
    // entry becomes writable with no change here.
    return isCount(field) ? Status::CountMax : int(Status::codes(field.kind).size()) - 1;
}

// A value as --set and --expect read it: a number up to max, or a list's entry
// as players write it (Status::matchCode).
struct Value
{
    // Empty when the text gave no value within the limit. That is the sign of failure callers
    // test, since 0 is a valid byte.
    std::optional<int> byte;
    Status::CodeMatch match; // for a text that is no number
};

// Digits are settled first and never looked up as an entry. For a coded field, other text goes to
// matchCode, and its match is returned even when no byte was found, so that readAssignments can
// name the candidates or the nearest entry.
Value valueOf(const Status::Field &field, const QString &text, int max)
{
    // At most three digits, so toInt cannot overflow, and leading zeros are harmless: "007" is 7.
    // A longer run such as "1000" counts as text, which a count refuses and a list tries to match.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,3}$"));
    Value value;
    if (number.match(text).hasMatch()) {
        const int n = text.toInt();
        // A number above max leaves byte empty and match untouched, so the refusal then names the
        // accepted range and suggests nothing.
        if (n <= max)
            value.byte = n;
        return value;
    }
    if (isCount(field))
        return value;
    value.match = Status::matchCode(field.kind, text);
    // A negative code means that no single entry matched. The upper test holds a matched entry to
    // the same limit as a typed number.
    if (value.match.code >= 0 && value.match.code <= max)
        value.byte = value.match.code;
    return value;
}

QString accepted(const Status::Field &field, int max)
{
    if (isCount(field))
        return QStringLiteral("a number from 0 to %1").arg(max);
    // The first arg call fills %1 and %2 together, and the second fills the %3 that is left. The
    // noun is "byte" when max is 255, as for --expect, and otherwise "code".
    return QStringLiteral("%1 or a %2 from 0 to %3")
        .arg(Status::codes(field.kind).join(QStringLiteral(", ")),
             QLatin1String(max == ByteMax ? "byte" : "code"))
        .arg(max);
}

// Runs of neighbouring fields of one kind, which help and refusals name together:
// lives, suit, coins, card1 to card3, item1 to item28.
std::vector<std::pair<const Status::Field *, const Status::Field *>> groups()
{
    // The pairs point into the field map itself and hold no copies, so they rely on
    // Status::fields() keeping its elements in place. Both ends are inclusive.
    std::vector<std::pair<const Status::Field *, const Status::Field *>> runs;
    // A run grows by moving its second pointer: card1 opens (card1, card1), card2 makes it (card1,
    // card2), card3 makes it (card1, card3), and item1, of another kind, opens the next. Only
    // neighbours are joined, so the order of the field map decides the grouping.
    for (const Status::Field &field : Status::fields()) {
        // Counts are no numbered series: named one by one.
        if (!runs.empty() && runs.back().second->kind == field.kind && !isCount(field))
            runs.back().second = &field;
        else
            runs.emplace_back(&field, &field);
    }
    return runs;
}

QString groupName(const std::pair<const Status::Field *, const Status::Field *> &run)
{
    // A run of one field has the same pointer at both ends and is named by its key alone.
    return run.first == run.second ? Key(*run.first)
                                   : QStringLiteral("%1 to %2").arg(Key(*run.first), Key(*run.second));
}

QString allKeys()
{
    QStringList names;
    for (const auto &run : groups())
        names << groupName(run);
    return names.join(QStringLiteral(", "));
}

// A key in any case, with spaces and hyphens dropped ("Card 2" is card2); no
// start of one, since item1 is the start of item10 to item19.
const Status::Field *fieldOf(const QString &key)
{
    // The typed key is folded, but the field's name only goes through Key, and the two must then
    // be equal. A field whose Key is not already in folded form could not be named on the command
    // line.
    const QString written = Status::folded(key);
    for (const Status::Field &field : Status::fields()) {
        if (Key(field) == written)
            return &field;
    }
    // Null is the answer for an unknown key, and callers must test it before they use the field.
    return nullptr;
}

QStringList keys()
{
    QStringList names;
    for (const Status::Field &field : Status::fields())
        names << Key(field);
    return names;
}

QString didYouMean(const QString &what)
{
    // The text brings its own leading space and is empty when there is nothing to suggest, so
    // callers append it without a test.
    return what.isEmpty() ? QString() : QStringLiteral(" Did you mean %1?").arg(what);
}

// "KEY VALUE", as gatherAssignments joins a key and the word after it: what was
// meant when it reads as KEY=VALUE.
QString assignmentMeant(const QString &argument)
{
    // The space must have something before it, hence > 0. "lives 9" splits into the key "lives"
    // and the value "9". The value is held to the limit of --set even when the argument came from
    // --expect.
    const qsizetype space = argument.indexOf(QLatin1Char(' '));
    const Status::Field *field = space > 0 ? fieldOf(argument.left(space)) : nullptr;
    if (!field || !valueOf(*field, argument.mid(space + 1), setMax(*field)).byte)
        return QString();
    // The key is given in its standard spelling, the value just as it was typed.
    return QStringLiteral("%1=%2").arg(Key(*field), argument.mid(space + 1));
}

std::size_t indexOf(const Status::Field &field)
{
    // Pointer arithmetic, so the argument must be an element of the field map and not a copy of
    // one. The index ties the map to the vectors that run parallel to it: byField in
    // readAssignments and bytes in printed().
    return static_cast<std::size_t>(&field - Status::fields().data());
}

// Reads every KEY=VALUE of one option into assignments in the order of the field
// map; anyByte takes any number up to 255, as --expect does. Returns the refusal,
// or an empty text.
QString readAssignments(const QString &option, const QStringList &arguments, bool anyByte,
                        std::vector<Assignment> &assignments)
{
    // One slot per field, filled as the arguments are read. The caller's vector is not touched
    // until the last argument has passed, so a refusal leaves it as it was.
    std::vector<std::optional<int>> byField(Status::fields().size());
    for (const QString &argument : arguments) {
        const QString given = QStringLiteral("%1 %2: ").arg(option, argument);
        // Only the first '=' separates key from value; a later one belongs to the value.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // The joined "key value" form has to be tried before the key lookup. Otherwise "lives 9"
        // would be looked up whole and refused as an unknown field, without the hint to write
        // lives=9.
        if (equals < 0) {
            const QString meant = assignmentMeant(argument);
            if (!meant.isEmpty())
                return given + QStringLiteral("no value.") + didYouMean(meant);
        }
        // When there is no '=', equals is -1 and left(-1) returns the whole argument. A bare
        // "lives" is thus still found as a field, and the refusal below can say what it takes.
        const QString key = argument.left(equals);
        const Status::Field *field = fieldOf(key);
        if (!field)
            return given + QStringLiteral("there is no field '%1'; the fields are %2.").arg(key, allKeys())
                + didYouMean(Status::nearest(keys(), key));
        const int max = anyByte ? ByteMax : setMax(*field);
        if (equals < 0)
            return given + QStringLiteral("no value; %1 takes %2.").arg(Key(*field), accepted(*field, max));
        const Value value = valueOf(*field, argument.mid(equals + 1), max);
        // Ambiguity is reported ahead of the general refusal, because the list of fitting entries
        // helps more than the whole range. A number out of range has no candidates and passes on
        // to the next test.
        if (!value.byte && value.match.candidates.size() > 1)
            return given + QStringLiteral("'%1' fits more than one entry: %2.")
                               .arg(argument.mid(equals + 1), value.match.candidates.join(QStringLiteral(", ")));
        if (!value.byte)
            return given + QStringLiteral("%1 takes %2.").arg(Key(*field), accepted(*field, max))
                + didYouMean(value.match.nearest);
        // Slots belong to fields, not spellings, so "Card 2=1" and "card2=1" meet in the same one.
        // A second value is refused even when it equals the first.
        std::optional<int> &slot = byField[indexOf(*field)];
        if (slot)
            return given + QStringLiteral("%1 is named twice.").arg(Key(*field));
        slot = value.byte;
    }
    // Walking the map instead of the arguments gives the promised order: "coins=5 lives=9" yields
    // lives first, as lives stands before coins in the map.
    for (const Status::Field &field : Status::fields()) {
        if (const std::optional<int> &value = byField[indexOf(field)])
            assignments.push_back({&field, *value});
    }
    return QString();
}

QString jsonString(const QString &text)
{
    // Qt's writer does the quoting and escaping. A compact array of one string is the string's
    // JSON form between one bracket on each side, so dropping the first and last byte leaves just
    // the quoted text.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The bytes of every field, read before anything is printed: a failed pass
// prints no half status.
Outcome printed(const Command &command, const std::vector<int> &bytes)
{
    Outcome outcome;
    QStringList pairs;
    // bytes must hold one value per field in the order of the map, which is how both branches of
    // print() fill it.
    for (const Status::Field &field : Status::fields()) {
        const int byte = bytes[indexOf(field)];
        if (command.mode == Command::Mode::Print) {
            outcome.out += QStringLiteral("%1=%2\n").arg(Key(field), Shown(field, byte));
            continue;
        }
        // One type per key, whatever the byte: the number, and for a coded field
        // its entry's text beside it, null where the list has none.
        pairs << QStringLiteral("%1:%2").arg(jsonString(Key(field))).arg(byte);
        if (!isCount(field)) {
            const QStringList &entries = Status::codes(field.kind);
            // The index is checked before the list is read. With a list of nine entries, a card1
            // byte of 200 gives "card1":200 and "card1Text":null, so the key is present whatever
            // the byte is.
            pairs << QStringLiteral("%1:%2").arg(jsonString(Key(field) + QStringLiteral("Text")),
                                                 byte < entries.size() ? jsonString(entries[byte]) : QStringLiteral("null"));
        }
    }
    if (command.mode == Command::Mode::PrintJson)
        outcome.out = QLatin1Char('{') + pairs.join(QLatin1Char(',')) + QStringLiteral("}\n");
    return outcome;
}

// Serves Print, PrintJson and Format, for a running game or a file. Both sources collect the bytes
// into a vector first and hand it to printed(). An exception while reading leaves through Run,
// with nothing yet in out.
Outcome print(const Command &command, const QString &fileName)
{
    if (command.live) {
        LiveGame game(*command.live);
        // Connecting comes first in both branches: the fields, the emulator, the game's name and
        // the paused state are all asked of a connected game.
        game.connectToGame();
        if (command.mode != Command::Mode::Format) {
            std::vector<int> bytes; // what connecting read
            for (const Status::Field &field : Status::fields())
                bytes.push_back(game.read(field));
            return printed(command, bytes);
        }
        Outcome outcome;
        outcome.out = QStringLiteral("emulator=%1\ngame=%2\npaused=%3\n")
                          .arg(game.emulator(), game.gameName(), QLatin1String(game.paused() ? "yes" : "no"));
        return outcome;
    }
    StatusFile file(fileName);
    if (command.mode == Command::Mode::Format) {
        // Format needs the file recognised but reads no field from it, so the status bytes play no
        // part in this answer.
        file.recognise();
        Outcome outcome;
        outcome.out = file.format() + QLatin1Char('\n');
        return outcome;
    }
    std::vector<int> bytes;
    for (const Status::Field &field : Status::fields())
        bytes.push_back(file.read(field));
    return printed(command, bytes);
}

QString keysOf(const std::vector<const Status::Field *> &fields)
{
    QStringList keys;
    for (const Status::Field *field : fields)
        keys << Key(*field);
    return keys.join(QStringLiteral(", "));
}

StatusSave::Options saveOptionsOf(const Command &command)
{
    // Turns the command's switches into those of the save. --force is inverted into
    // refuseForeignStatus, and a running game turns the backup off whether or not --no-backup was
    // given.
    StatusSave::Options options;
    for (const Assignment &expected : command.expects)
        options.expects.push_back({expected.field, expected.byte});
    options.dryRun = command.dryRun;
    options.refuseForeignStatus = !command.force;
    options.backup = command.backup && !command.live;
    return options;
}

// This game's addresses in another game's memory may destroy its battery save.
Outcome otherGameRefused(const LiveGame &game)
{
    Outcome outcome;
    outcome.exitCode = Outcome::Refused;
    // Both names go into one arg call, which fills the places in a single pass. A "%1" inside a
    // game's name is therefore printed as it stands and not replaced.
    outcome.err = QStringLiteral("quillborne: %1 runs \"%2\", which is not Super Mario Bros 3; nothing "
                                 "was written. --force writes all the same.\n")
                      .arg(game.emulator(), game.gameName());
    return outcome;
}

// Why the save wrote nothing, in target's name; exit code 0 when it went on.
Outcome refusalOf(const StatusSave::Outcome &saved, const Command &command, const QString &target)
{
    // Failed expectations come before the check for a foreign status. Each mismatch adds its own
    // line, and once there is one, the refusal below is left out and the exit code stays Failed.
    Outcome outcome;
    for (const StatusSave::Expectation &found : saved.mismatch) {
        // Finds what was expected of the field, for the message. The result is used without a test
        // for end(), so the save must report only fields it was given in expects. readAssignments
        // lets a field in once, so there is one match at most.
        const Assignment &expected = *std::find_if(command.expects.begin(), command.expects.end(),
                                                   [&found](const Assignment &a) { return a.field == found.field; });
        outcome.exitCode = Outcome::Failed;
        outcome.err += QStringLiteral("quillborne: %1 holds %2, not %3 as expected; nothing was written.\n")
                           .arg(Key(*found.field), Shown(*found.field, found.byte), Shown(*found.field, expected.byte));
    }
    if (outcome.exitCode == 0 && saved.refused) {
        outcome.exitCode = Outcome::Refused;
        outcome.err = QStringLiteral("quillborne: %1 of the %2 suit, card and item bytes of %3 lie outside their "
                                     "lists, so it plainly holds no status of Super Mario Bros 3; nothing was "
                                     "written. --force writes all the same.\n")
                          .arg(saved.outsideCodes)
                          .arg(Status::codedFields())
                          .arg(target);
    }
    return outcome;
}

// The game may write a field again every frame, undoing the write.
Outcome heldInGame(LiveGame &game)
{
    std::vector<const Status::Field *> lost;
    try {
        // Asks the game after the write which fields no longer hold what was written. An empty
        // answer gives exit code 0 and no output.
        lost = game.notHeld();
    } catch (const EStreamError &error) {
        // At this point the write has already happened. The error is thrown anew with words that
        // say so, since the bare read error would suggest that the game was left unchanged.
        throw EReadError(QStringLiteral("The fields were written, but could not be read again: %1")
                             .arg(FailureText(error.message())));
    }
    Outcome outcome;
    if (!lost.empty()) {
        outcome.exitCode = Outcome::Failed;
        outcome.err = QStringLiteral("quillborne: %1 did not hold: the game wrote %2 again.\n")
                          .arg(keysOf(lost), QLatin1String(lost.size() == 1 ? "it" : "them"));
    }
    return outcome;
}

// Opens the file or the game as one StatusSource, lets StatusSave do the checks and the write, and
// turns its result into an Outcome. A successful write to a file prints nothing.
Outcome set(const Command &command, const QString &fileName)
{
    std::vector<StatusSave::Edit> edits;
    for (const Assignment &assignment : command.sets)
        edits.push_back({assignment.field, assignment.byte, std::nullopt});
    std::unique_ptr<StatusSource> source;
    // Points at the object that source owns and must not be deleted. It also tells the cases apart
    // later: null means a save state.
    LiveGame *game = nullptr;
    if (command.live) {
        auto live = std::make_unique<LiveGame>(*command.live);
        game = live.get();
        source = std::move(live);
        game->connectToGame();
        // The name can be judged only once connected, and must be judged before Save, which
        // writes. A dry run passes because it writes nothing, and --force passes because it waives
        // the check.
        if (!command.dryRun && !command.force && !game->namesThisGame())
            return otherGameRefused(*game);
    } else {
        source = std::make_unique<StatusFile>(fileName);
    }
    const StatusSave::Outcome saved = StatusSave::Save(*source, edits, saveOptionsOf(command));
    // A refusal ends the command here, so neither the check for held fields nor the list of
    // changes follows a save that wrote nothing.
    Outcome outcome = refusalOf(saved, command, game ? source->target() : fileName);
    if (outcome.exitCode != 0)
        return outcome;
    if (!command.dryRun)
        return game ? heldInGame(*game) : outcome;
    // Reached in a dry run only. The lines come from the changes Save reports, not from the
    // requested edits.
    for (const StatusSave::Change &change : saved.changes)
        outcome.out += QStringLiteral("%1: %2 -> %3\n")
                           .arg(Key(*change.field), Shown(*change.field, change.from), Shown(*change.field, change.to));
    return outcome;
}

// One line per copy, newest first: the time it was kept, a tab, the path.
Outcome listCopies(const QString &fileName)
{
    // A state without copies gives empty output and exit code 0. The tab lets a script cut out the
    // path, as the example in the help of --restore does.
    Outcome outcome;
    for (const KeptCopy &copy : CopiesOf(fileName))
        outcome.out += QStringLiteral("%1\t%2\n").arg(Copies::Shown(copy.kept), QDir::toNativeSeparators(copy.path));
    return outcome;
}

Outcome restore(const Command &command, const QString &fileName)
{
    // No result is looked at here, so a failure has to arrive as an exception, which Run turns
    // into exit code Failed.
    Copies::PutBack(command.copy, fileName);
    return Outcome();
}

} // namespace

QString Key(const Status::Field &field)
{
    // "Item 12" becomes item12. Output, refusals and the lookup in fieldOf share this spelling, so
    // what --print shows can be given back to --set as a key.
    return field.name.toLower().remove(QLatin1Char(' '));
}

QString Shown(const Status::Field &field, int byte)
{
    const QStringList &entries = Status::codes(field.kind);
    // Both bounds are tested before the list is read, so a byte with no entry shows as its number.
    // A count shows as a number because its kind has no entries.
    return byte >= 0 && byte < entries.size() ? entries[byte] : QString::number(byte);
}

// The one place where exceptions from the commands end: each becomes exit code Failed with a
// message in err, so callers need to look only at the Outcome.
Outcome Run(const Command &command, const QString &fileName)
{
    // Reported as the error box reports a failed command, on one line.
    const auto failed = [](const QString &message) {
        Outcome outcome;
        outcome.exitCode = Outcome::Failed;
        // Line breaks inside the message become spaces before the final one is added, so a script
        // reading the error stream gets one line per failure.
        outcome.err = FailureText(message).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
        return outcome;
    };
    try {
        switch (command.mode) {
        case Command::Mode::Set:
            return set(command, fileName);
        case Command::Mode::Copies:
            return listCopies(fileName);
        case Command::Mode::Restore:
            return restore(command, fileName);
        // Print, PrintJson and Format arrive here together; print() tells them apart.
        default:
            return print(command, fileName);
        }
    } catch (const std::exception &error) {
        return failed(QString::fromUtf8(error.what()));
    } catch (...) {
        // Catches what does not derive from std::exception, which would otherwise leave Run and
        // pass by the exit code.
        return failed(QStringLiteral("Unknown error"));
    }
}

// The options are kept as members because the later calls ask the parser about them by these same
// objects. The parser itself is not kept, so those calls must be given one that holds these
// options and has done its parsing.
Options::Options(QCommandLineParser &parser)
    : m_print(QStringLiteral("print"),
              QStringLiteral("Prints the status in the save state, one key=value line per field, and "
                             "ends. Example: --print 'World 1.ss0'"))
    , m_json(QStringLiteral("json"),
             QStringLiteral("With --print: prints one JSON object instead: each key's number, and for a suit, "
                            "card or item its list's text under key + \"Text\" (null where the list has "
                            "none). Example: --print --json 'World 1.ss0'"))
    , m_set(QStringLiteral("set"),
            QStringLiteral("Writes value into the field key of the save state, and no other byte; more "
                           "key=value words may follow, and --set may be repeated. A copy of the state as it "
                           "was is kept first (see --no-backup). Example: --set lives=99 item1=P-Wing "
                           "'World 1.ss0'"),
            QStringLiteral("key=value"))
    , m_expect(QStringLiteral("expect"),
               QStringLiteral("With --set: writes nothing unless the field key holds value when the write "
                              "begins; more key=value words may follow. Example: --set lives=99 --expect "
                              "lives=4 'World 1.ss0'"),
               QStringLiteral("key=value"))
    , m_format(QStringLiteral("format"),
               QStringLiteral("Prints which emulator's save state the file is, and in which form, as its "
                              "content shows, and ends. Example: --format 'World 1.fc0'"))
    , m_dryRun(QStringLiteral("dry-run"),
               QStringLiteral("With --set: prints 'key: old -> new' for each field that would change, and "
                              "writes nothing. Example: --set coins=0 --dry-run 'World 1.ss0'"))
    , m_force(QStringLiteral("force"),
              QStringLiteral("With --set: writes even when more than %1 of the %2 suit, card and item bytes lie "
                             "outside their lists, which --set otherwise refuses as no status of this game, and into a "
                             "running game whose name does not name Super Mario Bros 3. Example: --set "
                             "lives=5 --force 'Hack.ss0'")
                  .arg(Status::MostOutsideCodes)
                  .arg(Status::codedFields()))
    , m_noBackup(QStringLiteral("no-backup"),
                 QStringLiteral("With --set: keeps no copy of the save state as it was before the change "
                                "(by default kept in %1). Example: --set lives=5 --no-backup 'World 1.ss0'")
                     .arg(BackupFolderInWords()))
    , m_copies(QStringLiteral("copies"),
               QStringLiteral("Lists the copies kept of the save state, newest first, one line each: the "
                              "local time it was kept, a tab and the copy's path, and ends. Example: --copies "
                              "'World 1.fc0'"))
    , m_restore(QStringLiteral("restore"),
                QStringLiteral("Puts the copy back in place of the save state, as a Save replaces a file, "
                               "after keeping a copy of the state as it is; only one of the state's own "
                               "copies, of its format, is put back. Example: --restore \"$(quillborne --copies "
                               "'World 1.fc0' | head -n 1 | cut -f 2)\" 'World 1.fc0'"),
                QStringLiteral("copy"))
    , m_live(QStringLiteral("live"),
             QStringLiteral("Takes the game running in an emulator in place of a save state, for the window and "
                            "for --print, --format and --set alike: RetroArch with its network commands on, or "
                            "FCEUX or Mesen 2 running quillborne-live.lua, at 127.0.0.1 port 55355 unless "
                            "--live=PORT or --live=HOST:PORT names another. With --format it prints the "
                            "emulator, the game's name and whether it is paused. --set writes only into a game "
                            "whose name names Super Mario Bros 3 (see --force), and says which fields did not "
                            "hold, as the game wrote them again. Example: --live --set lives=99"),
             QStringLiteral("[host:]port"))
{
    // The order of this list is the order in which --help shows the options. An option missing
    // here would be unknown to the parser, even with its member and its help text in place.
    for (const QCommandLineOption *option :
         {&m_print, &m_json, &m_format, &m_set, &m_expect, &m_dryRun, &m_force, &m_noBackup, &m_copies, &m_restore, &m_live})
        parser.addOption(*option);
}

// Has to run before the parser sees the arguments. "--set lives=7 coins=42 FILE" comes out as
// "--set lives=7 --set coins=42 FILE", so the parser needs no notion of an option with several
// values.
QStringList Options::gatherAssignments(const QStringList &arguments)
{
    const auto isAssignment = [](const QString &word) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // Only the key is checked. "lives=abc" is thus still gathered and later refused for its
        // value, instead of being taken for a file name.
        return equals > 0 && fieldOf(word.left(equals));
    };
    // As the parser reads them: one or two dashes, the value after '=' or as the next word.
    const auto optionOf = [](const QString &word) {
        // Returns the option as it was typed, dashes included, and whether its value is the next
        // word. An empty name stands for any other word.
        for (const QString &name : {QStringLiteral("set"), QStringLiteral("expect")}) {
            for (const QString &dashes : {QStringLiteral("--"), QStringLiteral("-")}) {
                if (word == dashes + name)
                    return std::make_pair(dashes + name, true);
                if (word.startsWith(dashes + name + QLatin1Char('=')))
                    return std::make_pair(dashes + name, false);
            }
        }
        return std::make_pair(QString(), false);
    };
    QStringList gathered;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // The parser knows no option whose value may be left out.
        if (i > 0 && (arguments[i] == QLatin1String("--live") || arguments[i] == QLatin1String("-live"))) {
            gathered << QStringLiteral("--live=");
            continue;
        }
        gathered << arguments[i];
        if (arguments[i] == QLatin1String("--")) {
            // After "--" the rest is copied untouched and the loop ends, which is how a save state
            // named like "lives=7" can be given.
            gathered << arguments.mid(i + 1);
            break;
        }
        const auto [option, valueFollows] = optionOf(arguments[i]);
        if (option.isEmpty())
            continue;
        if (valueFollows && i + 1 < arguments.size()) {
            // The word after the option is taken as its value whatever it looks like, just as the
            // parser will take it. Moving i past it keeps the loop from examining it again.
            gathered << arguments[++i];
            // "--set lives 9": the key and its value as two words. Joined, so that
            // the value is not taken for a second save state and the refusal can
            // say what was meant; nothing is written either way.
            const QString &word = arguments[i];
            const Status::Field *field = word.contains(QLatin1Char('=')) || word.contains(QLatin1Char(' '))
                ? nullptr
                : fieldOf(word);
            // The two words are joined only if the second would be a valid value. In "--set lives
            // FILE" the file name stays a word of its own, while "--set lives 9 FILE" becomes
            // "--set", "lives 9", "FILE".
            if (field && i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1Char('-'))
                && valueOf(*field, arguments[i + 1], setMax(*field)).byte)
                gathered.last() += QLatin1Char(' ') + arguments[++i];
        }
        // The option is repeated before each further word, since one occurrence carries one value.
        // This also serves "--set=lives=7 coins=42", where the first value is part of the option's
        // own word.
        while (i + 1 < arguments.size() && isAssignment(arguments[i + 1]))
            gathered << option << arguments[++i];
    }
    return gathered;
}

bool Options::given(const QCommandLineParser &parser) const
{
    // --live is left out on purpose of this list: it also applies to the window, so alone it does
    // not ask for a command. liveGiven() answers for it.
    for (const QCommandLineOption *option : {&m_print, &m_json, &m_format, &m_set, &m_expect, &m_dryRun, &m_force,
                                             &m_noBackup, &m_copies, &m_restore}) {
        if (parser.isSet(*option))
            return true;
    }
    return false;
}

bool Options::liveGiven(const QCommandLineParser &parser) const
{
    return parser.isSet(m_live);
}

std::optional<LiveAddress> Options::live(const QCommandLineParser &parser, QString *why) const
{
    // An empty result has two meanings. Here --live was not given and why stays untouched; below,
    // why holds the reason for a refusal.
    if (!parser.isSet(m_live))
        return std::nullopt;
    const QStringList values = parser.values(m_live);
    if (values.size() > 1) {
        *why = QStringLiteral("--live is given more than once.");
        return std::nullopt;
    }
    return LiveAddress::parse(values.constFirst(), why);
}

Options::Reading Options::read(const QCommandLineParser &parser, bool hasSaveState) const
{
    Reading reading;
    // The order matters: source() and readCommand() count on options that clash() has let through.
    // Refusals from the first two steps set misusedOptions; one about a key or value from
    // readCommand() does not. source() also fills in command.live.
    reading.refusal = clash(parser);
    if (reading.refusal.isEmpty())
        reading.refusal = source(parser, hasSaveState, reading.command.live);
    if (!reading.refusal.isEmpty()) {
        reading.misusedOptions = true;
        return reading;
    }
    readCommand(parser, reading);
    return reading;
}

QString Options::clash(const QCommandLineParser &parser) const
{
    const bool print = parser.isSet(m_print);
    const bool set = parser.isSet(m_set);
    const bool format = parser.isSet(m_format);
    const bool copies = parser.isSet(m_copies);
    const bool restore = parser.isSet(m_restore);
    // Handled first because these two exclude the other commands. The modifiers of --set need no
    // test here: without --set the loop at the end refuses them.
    if (copies || restore) {
        const QString name = QLatin1String(copies ? "--copies" : "--restore");
        if (print || set || format || parser.isSet(m_json) || (copies && restore))
            return QStringLiteral("%1 goes alone.").arg(name);
        if (restore && parser.values(m_restore).size() > 1)
            return QStringLiteral("--restore puts back one copy.");
        // The command substitution shown in the help of --restore yields an empty word when no
        // copy exists, and that word still counts as a value.
        if (restore && parser.value(m_restore).isEmpty())
            return QStringLiteral("--restore needs the path of a copy.");
    }
    if (print && set)
        return QStringLiteral("--print and --set do not go together.");
    if (format && (print || set))
        return QStringLiteral("--format goes alone.");
    if (parser.isSet(m_json) && !print)
        return QStringLiteral("--json goes with --print.");
    for (const QCommandLineOption *option : {&m_expect, &m_dryRun, &m_force, &m_noBackup}) {
        if (parser.isSet(*option) && !set)
            return QStringLiteral("--%1 goes with --set.").arg(option->names().constFirst());
    }
    return QString();
}

QString Options::source(const QCommandLineParser &parser, bool hasSaveState, std::optional<LiveAddress> &game) const
{
    const bool copies = parser.isSet(m_copies);
    const bool restore = parser.isSet(m_restore);
    if (parser.isSet(m_live)) {
        if (copies || restore)
            return QStringLiteral("--%1 goes with a save state, not --live.")
                .arg(QLatin1String(copies ? "copies" : "restore"));
        if (hasSaveState)
            return QStringLiteral("--live takes the place of the save state: name one or the other.");
        // Stays empty when the address is accepted, so returning it reports success. This relies
        // on live() giving a reason whenever it returns no address.
        QString why;
        game = live(parser, &why);
        return why;
    }
    if (hasSaveState)
        return QString();
    // Names the option that lacks its source, with "set" as the remaining case. --copies and
    // --restore work on files alone, so their text does not offer --live.
    return QStringLiteral("--%1 needs a save state%2.")
        .arg(QLatin1String(parser.isSet(m_print)    ? "print"
                           : parser.isSet(m_format) ? "format"
                           : copies                 ? "copies"
                           : restore                ? "restore"
                                                    : "set"),
             QLatin1String(copies || restore ? "" : " or --live"));
}

void Options::readCommand(const QCommandLineParser &parser, Reading &reading) const
{
    Command &command = reading.command;
    // The chain may test one option after another because clash() has refused the combinations.
    // Set is what remains, and the modifiers are read there only; other modes keep the defaults of
    // Command.
    if (parser.isSet(m_copies)) {
        command.mode = Command::Mode::Copies;
    } else if (parser.isSet(m_restore)) {
        command.mode = Command::Mode::Restore;
        command.copy = parser.value(m_restore);
    } else if (parser.isSet(m_format)) {
        command.mode = Command::Mode::Format;
    } else if (parser.isSet(m_print)) {
        command.mode = parser.isSet(m_json) ? Command::Mode::PrintJson : Command::Mode::Print;
    } else {
        command.mode = Command::Mode::Set;
        command.dryRun = parser.isSet(m_dryRun);
        command.force = parser.isSet(m_force);
        command.backup = !parser.isSet(m_noBackup);
        // --set passes false and is held to each field's own limit; --expect passes true and may
        // name any byte. --expect is read only if --set was in order, so the first refusal is the
        // one reported.
        reading.refusal = readAssignments(QStringLiteral("--set"), parser.values(m_set), false, command.sets);
        if (reading.refusal.isEmpty())
            reading.refusal
                = readAssignments(QStringLiteral("--expect"), parser.values(m_expect), true, command.expects);
    }
}

QString Options::usageForms(const QString &program)
{
    return QStringLiteral("  or:  %1 --print [--json] save-state\n"
                          "  or:  %1 --format save-state\n"
                          "  or:  %1 --set key=value... [--expect key=value...] [--dry-run] [--force] "
                          "[--no-backup] [--] save-state\n"
                          "  or:  %1 --copies save-state\n"
                          "  or:  %1 --restore copy save-state\n"
                          "  or:  %1 --live[=[host:]port] [--print [--json] | --format | --set key=value...]\n")
        .arg(program);
}

QString Options::helpEntry(const QString &term, const QString &text)
{
    // Laid out as the parser lays out the options: a column of names, and
    // descriptions wrapped at 79 characters.
    constexpr int column = 24;
    constexpr int width = 79;
    // Two spaces and the padded term fill the 24 columns. A term longer than 22 characters
    // overruns them, and its description then starts on the next line, indented to the same
    // column.
    QString lines = QStringLiteral("  ") + term.leftJustified(column - 2);
    if (lines.size() > column)
        lines += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    int room = width - column;
    const QStringList words = text.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The added 1 is the space before the word. Of the 55 places in a line, a first word of 10
        // leaves 45: a next word of 44 still fits, one of 45 wraps. A word longer than a whole
        // line is not split.
        if (i > 0 && words[i].size() + 1 > room) {
            lines += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
            room = width - column;
        } else if (i > 0) {
            lines += QLatin1Char(' ');
            --room;
        }
        lines += words[i];
        room -= int(words[i].size());
    }
    return lines + QLatin1Char('\n');
}

QString Options::helpSections()
{
    QString text = QStringLiteral("\nFields of --set and --expect:\n");
    // The first field can speak for its whole run, because a run shares one kind and so one list
    // and one limit.
    for (const auto &run : groups())
        text += helpEntry(groupName(run), accepted(*run.first, setMax(*run.first)) + QLatin1Char('.'));
    text += QStringLiteral("--expect also takes any number from 0 to 255, as --print shows it.\n"
                           "An entry may be written in any case and without its spaces and hyphens\n"
                           "(pwing), by a start that fits it alone (suit=tanooki), and as Raccoon.\n");
    return text;
}

} // namespace StatusCommands
