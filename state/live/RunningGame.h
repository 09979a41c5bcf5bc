// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatusSource.h"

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
