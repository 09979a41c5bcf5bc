// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The player status inside a Super Mario Bros 3 save state of NESten: one unsigned
// byte per field at a fixed offset. This is the only description of it; the editor's
// lists and its load and save passes read it from here.
namespace Status {

enum class Kind {
    Count, // lives and coins: a plain number, edited as 0 to CountMax
    Suit,
    Card,
    Item,
};

inline constexpr int CountMax = 99;

struct Field
{
    QString name; // as the user knows it: "Lives", "Card 2", "Item 17"
    qint64 offset;
    Kind kind;
};

// Entry texts of a coded field; an entry's position is the code stored in the
// file. Empty for Kind::Count.
const QStringList &codes(Kind kind);

// All 34 fields, in the order the save pass writes them: lives, suit, coins, the
// three cards, items 1 to 28.
const std::vector<Field> &fields();

// The order of the load pass: like fields(), but coins are read before the suit.
const std::vector<const Field *> &loadOrder();

} // namespace Status
