// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What a field holds, and so what WriteByteAt and every pass store; anything else
// they skip.
inline bool IsByte(int value)
{
    return value >= 0 && value <= 255;
}

// The player status Super Mario Bros 3 keeps in the console's memory: one unsigned
// byte per field at a fixed address. This is the only description of it; the
// editor's lists, its load and save passes and the save-state formats read it from
// here.
namespace Status {

enum class Kind {
    Count, // lives and coins: a plain number, edited as 0 to CountMax
    Suit,
    Card,
    Item,
};

inline constexpr int CountMax = 99;

// Where a field lives: the console's 2 KiB of RAM ($0000-$07FF) or the cartridge's
// 8 KiB of work RAM ($6000-$7FFF).
enum class Memory {
    Console,
    Work,
};

inline constexpr int ConsoleRamSize = 0x800;
inline constexpr int WorkRamSize = 0x2000;
inline constexpr int WorkRamStart = 0x6000;

struct Field
{
    QString name; // as the user knows it: "Lives", "Card 2", "Item 17"
    int address;  // in the console's address space
    Kind kind;

    Memory memory() const { return address >= WorkRamStart ? Memory::Work : Memory::Console; }
    // From the start of its memory.
    int offsetInMemory() const { return memory() == Memory::Work ? address - WorkRamStart : address; }
};

// Entry texts of a coded field; an entry's position is the code stored in the
// file. Empty for Kind::Count.
const QStringList &codes(Kind kind);

// A list's entry as a player writes it: any case, with spaces and hyphens
// dropped ("pwing", "p-wing" and "P Wing" are P-Wing), and the common spelling
// "raccoon" for the list's "Racoon". An entry is named by its whole text or by
// a start that fits it alone: "tanooki" is the suit's Tanooki Suit, while
// "hammer" is the item Hammer, whose whole text it is.
struct CodeMatch
{
    int code = -1;          // the entry named, or -1
    QStringList candidates; // the entries a start fits, when it fits more than one
    QString nearest;        // with no entry named or fitted: a close one, or empty
};
CodeMatch matchCode(Kind kind, const QString &text);

// text as matchCode compares it.
QString folded(const QString &text);

// The name of names closest to text as a typo goes, comparing folded texts and
// the starts of names about as long as text; empty when none is close enough to be
// what was meant.
QString nearest(const QStringList &names, const QString &text);

// Whether byte is one of the codes of a coded field; any byte is a count.
bool isCode(const Field &field, int byte);

// How many coded fields (suit, cards, items: 32 in all) hold a byte beyond their
// codes. bytes are the fields' bytes in the order of fields(). A romhack's extra
// item makes a few; a file that holds no status of this game makes nearly all.
int outsideCodes(const std::vector<int> &bytes);
// The suit, the cards and the items.
int codedFields();
// More than this many, and the file plainly holds no status of this game.
inline constexpr int MostOutsideCodes = 24;

// All 34 fields, in the order the save pass writes them: lives, suit, coins, the
// three cards, items 1 to 28.
const std::vector<Field> &fields();

// The order of the load pass: like fields(), but coins are read before the suit.
const std::vector<const Field *> &loadOrder();

} // namespace Status
