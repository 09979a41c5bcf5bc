// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LiveGame.h"
#include "StatusFields.h"

#include <QCommandLineOption>
#include <QString>

#include <optional>
#include <vector>

class QCommandLineParser;

// The status of a save state read and written from the command line, with no
// window: the editor's file routines, its check before writing, one file per pass
// and its failure messages. Qt Core only, so that nothing here needs a display.
namespace StatusCommands {

// A field's name on the command line, from its name in the field map: "Card 2"
// is card2, "Lives" is lives.
QString Key(const Status::Field &field);

// How --print shows a byte: a count as its number, a code as its entry's text,
// a code beyond the list as its number.
QString Shown(const Status::Field &field, int byte);

// One KEY=VALUE of --set or --expect, the value as the byte it stands for.
struct Assignment
{
    const Status::Field *field;
    int byte;
};

struct Command
{
    enum class Mode { Print, PrintJson, Format, Set, Copies, Restore };

    Mode mode = Mode::Print;
    std::vector<Assignment> sets;    // in the order of the field map
    std::vector<Assignment> expects; // likewise
    bool dryRun = false;
    bool force = false;  // write a status that plainly is not this game's
    bool backup = true;  // keep a copy of the state before it changes
    QString copy;        // for Restore: the copy to put back
    // The running game in place of the save state: what --live names.
    std::optional<LiveAddress> live;
};

// What a command ends with: its exit status and what it prints on each stream.
struct Outcome
{
    static constexpr int Failed = 1;  // the file failed, or held what --expect did not say
    static constexpr int Refused = 2; // the file plainly holds no status of this game, or the
                                      // running game is another
    // A field written into the running game that did not hold, as the game wrote
    // it again, is a failure too: Failed.

    int exitCode = 0;
    QString out;
    QString err;
};

// On the save state fileName, or on the running game command.live names.
Outcome Run(const Command &command, const QString &fileName);

// The options of these commands: added to the start-up's parser, read back from it.
class Options
{
public:
    explicit Options(QCommandLineParser &parser);

    bool given(const QCommandLineParser &parser) const;

    // The arguments with every key=value word that follows the value of --set or
    // --expect made a value of that option too: "--set lives=7 coins=42 FILE". Only
    // words that name a field count; a file named like one goes after "--".
    // A --live without a value becomes --live=, the default address.
    static QStringList gatherAssignments(const QStringList &arguments);

    struct Reading
    {
        Command command;
        QString refusal;            // one sentence; empty when the command can run
        bool misusedOptions = false; // options that do not go together, or no file
    };
    Reading read(const QCommandLineParser &parser, bool hasSaveState) const;
    // What --live names, when it was given; the refusal in why otherwise.
    std::optional<LiveAddress> live(const QCommandLineParser &parser, QString *why) const;
    bool liveGiven(const QCommandLineParser &parser) const;
    // Where the command reads: game is what --live names. The refusal when that
    // names no game, or when there is neither it nor a save state.
    QString source(const QCommandLineParser &parser, bool hasSaveState, std::optional<LiveAddress> &game) const;

    // For --help: the other forms of the usage line, and, after the options, the
    // fields with what each takes.
    static QString usageForms(const QString &program);
    static QString helpSections();
    // One term and its text, laid out as the parser lays out an option.
    static QString helpEntry(const QString &term, const QString &text);

private:
    // Why the options given do not go together; empty when they do.
    QString clash(const QCommandLineParser &parser) const;
    // The command of options that go together; refusal says what of --set or
    // --expect is not right.
    void readCommand(const QCommandLineParser &parser, Reading &reading) const;

    QCommandLineOption m_print;
    QCommandLineOption m_json;
    QCommandLineOption m_set;
    QCommandLineOption m_expect;
    QCommandLineOption m_format;
    QCommandLineOption m_dryRun;
    QCommandLineOption m_force;
    QCommandLineOption m_noBackup;
    QCommandLineOption m_copies;
    QCommandLineOption m_restore;
    QCommandLineOption m_live;
};

} // namespace StatusCommands
