// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// What --print and --print --json show of the example status: lives 5, suit 3,
// coins 42, cards 1, 0, 3 and items 0-13, 0-13.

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

inline const QByteArray exampleJson =
    R"({"lives":5,"suit":"Racoon Suit","coins":42,"card1":"Mushroom","card2":"None","card3":"Star",)"
    R"("item1":"None","item2":"Mushroom","item3":"Flower","item4":"Leaf","item5":"Frog","item6":"Tanooki",)"
    R"("item7":"Hammer Suit","item8":"Cloud","item9":"P-Wing","item10":"Star","item11":"Anchor",)"
    R"("item12":"Hammer","item13":"Whistle","item14":"Music Box","item15":"None","item16":"Mushroom",)"
    R"("item17":"Flower","item18":"Leaf","item19":"Frog","item20":"Tanooki","item21":"Hammer Suit",)"
    R"("item22":"Cloud","item23":"P-Wing","item24":"Star","item25":"Anchor","item26":"Hammer",)"
    R"("item27":"Whistle","item28":"Music Box"})"
    "\n";
