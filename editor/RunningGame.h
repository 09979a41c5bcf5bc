// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatusSource.h"
#include "live/LiveGame.h"

#include <QString>

#include <vector>

// The running game as the window meets it: a place the passes read and write
// like a save state, and the few questions the window asks besides. A pass of
// the game starts with readAll(), which later read()s are served from.
class RunningGame : public StatusSource
{
public:
    // Asks the emulator what it runs now; throws why not in the player's words.
    virtual void connectToGame() = 0;
    virtual QString emulator() const = 0;
    virtual QString gameName() const = 0;
    virtual bool namesThisGame() const = 0;
    virtual std::vector<int> readAll() = 0;
    // The fields the last write set that the game has written again since.
    virtual std::vector<const Status::Field *> notHeld() = 0;
    bool changesWhileWritten() const override { return true; }
};

// Any game of LiveGame's make, seen through RunningGame.
template<class Game>
class RunningGameOf final : public RunningGame
{
public:
    explicit RunningGameOf(const LiveAddress &address)
        : m_game(address)
    {
    }

    void connectToGame() override { m_game.connectToGame(); }
    QString emulator() const override { return m_game.emulator(); }
    QString gameName() const override { return m_game.gameName(); }
    bool namesThisGame() const override { return m_game.namesThisGame(); }
    std::vector<int> readAll() override { return m_game.readAll(); }
    std::vector<const Status::Field *> notHeld() override { return m_game.notHeld(); }

    QString target() const override { return m_game.target(); }
    QString format() const override { return m_game.format(); }
    int read(const Status::Field &field) override { return m_game.read(field); }
    std::vector<int> checkWritable(const std::vector<const Status::Field *> &fields, bool wholeFile) override
    {
        return m_game.checkWritable(fields, wholeFile);
    }
    void keepBackup() override { m_game.keepBackup(); }
    QString backupPath() const override { return m_game.backupPath(); }
    bool writesInPlace() const override { return m_game.writesInPlace(); }
    void write(const Status::Field &field, int value) override { m_game.write(field, value); }
    void finish() override { m_game.finish(); }

private:
    Game m_game;
};
