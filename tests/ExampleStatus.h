// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The example status, lives 5, suit 3, coins 42, cards 1, 0, 3 and items 0-13,
// 0-13, written into the console RAM whose $0000 lies at bytes[consoleRam] and the
// work RAM whose $6000 lies at bytes[workRam], whatever the layout around them:
// a layout that keeps only part of a memory puts its start before bytes.
inline void putExampleConsoleRam(QByteArray &bytes, qsizetype consoleRam)
{
    bytes[consoleRam + 0x736] = 5; // lives
    bytes[consoleRam + 0x746] = 3; // Racoon Suit
}

inline void putExampleWorkRam(QByteArray &bytes, qsizetype workRam)
{
    bytes[workRam + 0x1DA2] = 42; // coins
    bytes[workRam + 0x1D9C] = 1;
    bytes[workRam + 0x1D9D] = 0;
    bytes[workRam + 0x1D9E] = 3;
    for (int i = 0; i < 28; ++i)
        bytes[workRam + 0x1D80 + i] = static_cast<char>(i % 14);
}

inline void putExampleStatus(QByteArray &bytes, qsizetype consoleRam, qsizetype workRam)
{
    putExampleConsoleRam(bytes, consoleRam);
    putExampleWorkRam(bytes, workRam);
}

// What the test cartridge puts in both memories, as one image of the console RAM
// followed by the work RAM, which the test core and the Mesen 2 stand-in run: each
// byte the low byte of its address EOR its page, then the example status. The
// cartridge leaves $0000-$01FF (its pointer and stack) to itself.
inline QByteArray cartridgeMemories()
{
    QByteArray memories(0x2800, '\0');
    for (int address = 0; address < 0x800; ++address)
        memories[address] = static_cast<char>((address & 0xFF) ^ (address >> 8));
    for (int address = 0x6000; address < 0x8000; ++address)
        memories[0x800 + address - 0x6000] = static_cast<char>((address & 0xFF) ^ (address >> 8));
    putExampleStatus(memories, 0, 0x800);
    return memories;
}

// What --print and --print --json show of the example status.

inline const QByteArray examplePrint = "lives=5\n"
                                       "suit=Racoon Suit\n"
                                       "coins=42\n"
                                       "card1=Mushroom\n"
                                       "card2=None\n"
                                       "card3=Star\n"
                                       "item1=None\n"
                                       "item2=Mushroom\n"
                                       "item3=Flower\n"
                                       "item4=Leaf\n"
                                       "item5=Frog\n"
                                       "item6=Tanooki\n"
                                       "item7=Hammer Suit\n"
                                       "item8=Cloud\n"
                                       "item9=P-Wing\n"
                                       "item10=Star\n"
                                       "item11=Anchor\n"
                                       "item12=Hammer\n"
                                       "item13=Whistle\n"
                                       "item14=Music Box\n"
                                       "item15=None\n"
                                       "item16=Mushroom\n"
                                       "item17=Flower\n"
                                       "item18=Leaf\n"
                                       "item19=Frog\n"
                                       "item20=Tanooki\n"
                                       "item21=Hammer Suit\n"
                                       "item22=Cloud\n"
                                       "item23=P-Wing\n"
                                       "item24=Star\n"
                                       "item25=Anchor\n"
                                       "item26=Hammer\n"
                                       "item27=Whistle\n"
                                       "item28=Music Box\n";

// Each key has one type: the number always, a coded field's text beside it.
inline const QByteArray exampleJson =
    R"({"lives":5,"suit":3,"suitText":"Racoon Suit","coins":42,)"
    R"("card1":1,"card1Text":"Mushroom","card2":0,"card2Text":"None","card3":3,"card3Text":"Star",)"
    R"("item1":0,"item1Text":"None","item2":1,"item2Text":"Mushroom","item3":2,"item3Text":"Flower",)"
    R"("item4":3,"item4Text":"Leaf","item5":4,"item5Text":"Frog","item6":5,"item6Text":"Tanooki",)"
    R"("item7":6,"item7Text":"Hammer Suit","item8":7,"item8Text":"Cloud","item9":8,"item9Text":"P-Wing",)"
    R"("item10":9,"item10Text":"Star","item11":10,"item11Text":"Anchor","item12":11,"item12Text":"Hammer",)"
    R"("item13":12,"item13Text":"Whistle","item14":13,"item14Text":"Music Box",)"
    R"("item15":0,"item15Text":"None","item16":1,"item16Text":"Mushroom","item17":2,"item17Text":"Flower",)"
    R"("item18":3,"item18Text":"Leaf","item19":4,"item19Text":"Frog","item20":5,"item20Text":"Tanooki",)"
    R"("item21":6,"item21Text":"Hammer Suit","item22":7,"item22Text":"Cloud","item23":8,"item23Text":"P-Wing",)"
    R"("item24":9,"item24Text":"Star","item25":10,"item25Text":"Anchor","item26":11,"item26Text":"Hammer",)"
    R"("item27":12,"item27Text":"Whistle","item28":13,"item28Text":"Music Box"})"
    "\n";
