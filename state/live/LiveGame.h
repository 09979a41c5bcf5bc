// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RunningGame.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Where the running game is reached: RetroArch's network commands, or the
// quillborne-live.lua bridge that answers them for FCEUX and Mesen 2.
struct LiveAddress
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 55355;
    bool named = false; // the user named the host

    // What follows --live: "" (the default), "PORT" or "HOST:PORT". Empty
    // optional, and why in the player's words, for anything else.
    static std::optional<LiveAddress> parse(const QString &text, QString *why = nullptr);
    // "127.0.0.1:55355"
    QString shown() const;
};

class LiveConnection;

// The status of the game an emulator is running, read and written through its
// network commands. Every read asks the emulator what it runs and reads all 34
// fields in one exchange (one datagram out, a reply datagram for each of its
// lines); writes are collected and sent together by finish(). Each exchange
// blocks for at most LiveConnection::TimeoutMs.
class LiveGame : public RunningGame
{
public:
    explicit LiveGame(const LiveAddress &address = {});
    ~LiveGame() override;
    LiveGame(const LiveGame &) = delete;
    LiveGame &operator=(const LiveGame &) = delete;

    // Asks the emulator what it runs, and reads the fields for this pass. Throws
    // EReadError: no emulator answers, no game is loaded, the core has no memory
    // map, a reply is malformed or late. Called again, it takes the game the
    // emulator runs now as the one checkWritable() holds writes to.
    void connectToGame() override;
    QString emulator() const override; // "RetroArch", "FCEUX", "Mesen 2"; empty before connectToGame()
    QString gameName() const override; // as the emulator reports it: RetroArch's content name, the ROM's file name
    bool paused() const;
    // Whether gameName() names Super Mario Bros 3: "Mario" with "3", or "SMB3", in any case.
    bool namesThisGame() const override;
    // The same test for any name.
    static bool namesGame(const QString &name);

    // "the running game: RetroArch, Super Mario Bros. 3 (USA)"
    QString target() const override;
    QString format() const override { return emulator(); }

    // All fields, in the order of Status::fields(), in one exchange, which also
    // brings emulator(), gameName() and paused() up to date.
    std::vector<int> readAll() override;
    // From this pass's readAll(), which the first read makes.
    int read(const Status::Field &field) override;
    // Reads every field again; throws EWriteError when the emulator now runs
    // another game than connectToGame() found.
    std::vector<int> checkWritable(const std::vector<const Status::Field *> &fields, bool wholeFile) override;
    void keepBackup() override {}
    QString backupPath() const override { return QString(); }
    bool writesInPlace() const override { return false; }
    void write(const Status::Field &field, int value) override;
    // Sends what write() collected in one datagram, never as one run across
    // $7D9F-$7DA1, which belong to no field, and checks every reply.
    void finish() override;

    // The fields finish() wrote that, read again a few frames later (it waits
    // 100 ms), no longer hold what was written (the game wrote them again).
    std::vector<const Status::Field *> notHeld() override;

private:
    // One datagram of requests and their replies; throws EWriteError for a write,
    // EReadError otherwise, with the reason in the player's words.
    std::vector<QByteArray> exchange(const std::vector<QByteArray> &requests, bool writing);
    // Every field, with the emulator's status first when withStatus.
    std::vector<int> exchangeReads(bool withStatus);

    std::unique_ptr<LiveConnection> m_connection;
    LiveAddress m_address;
    // The host looked up once, or why it could not be found: a lookup blocks,
    // and a window retrying would block again on every try.
    std::optional<QHostAddress> m_peer;
    QString m_lookUpFailure;
    QString m_emulator;
    QString m_game;
    QString m_connectedGame; // as connectToGame() found it
    bool m_paused = false;
    std::optional<std::vector<int>> m_read;
    std::vector<std::pair<const Status::Field *, int>> m_writes;
    std::vector<std::pair<const Status::Field *, int>> m_written;
};
