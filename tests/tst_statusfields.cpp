// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusFields.h"

#include <QTest>

// Checks how text typed by a player is turned into a status entry. Status::matchCode looks the
// text up in the suit, card or item list and gives a code, the entries it could stand for, or one
// near name to suggest; Status::nearest picks a near name from a plain list of keys. Qt Test pairs
// each test slot with the _data slot of the same name and runs it once per row. The rows hold the
// input beside the expected result, and no state passes between them.
class TestStatusFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesAsPlayersWriteThem_data();
    void entriesAsPlayersWriteThem();
    void nearestName_data();
    void nearestName();
};

void TestStatusFields::entriesAsPlayersWriteThem_data()
{
    // QFETCH reads these columns back by name and type, so a change here needs the same change
    // there. The kind travels as an int, which needs no metatype declaration for the enum.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code"); // -1: no entry named
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("nearest");
    const int suit = int(Status::Kind::Suit);
    const int card = int(Status::Kind::Card);
    const int item = int(Status::Kind::Item);

    QTest::newRow("the list's text") << item << QStringLiteral("P-Wing") << 8 << QStringList() << QString();
    // Case, hyphen and spaces do not count: pwing, p-WING and P Wing all give item 8.
    QTest::newRow("lower case, no hyphen") << item << QStringLiteral("pwing") << 8 << QStringList() << QString();
    QTest::newRow("hyphen, any case") << item << QStringLiteral("p-WING") << 8 << QStringList() << QString();
    QTest::newRow("a space for the hyphen") << item << QStringLiteral("P Wing") << 8 << QStringList() << QString();
    QTest::newRow("spaces around and between") << item << QStringLiteral(" music  box ") << 13 << QStringList()
                                               << QString();
    QTest::newRow("the list's Racoon") << suit << QStringLiteral("Racoon Suit") << 3 << QStringList() << QString();
    // The list spells it with one c; the common spelling must reach the same code 3, whole or as a
    // start.
    QTest::newRow("the common Raccoon") << suit << QStringLiteral("Raccoon Suit") << 3 << QStringList()
                                        << QString();
    QTest::newRow("raccoon, a start") << suit << QStringLiteral("raccoon") << 3 << QStringList() << QString();
    QTest::newRow("tanooki: the suit's start") << suit << QStringLiteral("tanooki") << 5 << QStringList()
                                               << QString();
    QTest::newRow("tanooki: the item's whole text") << item << QStringLiteral("tanooki") << 5 << QStringList()
                                                    << QString();
    // A whole text beats a longer entry that begins with it: as an item, hammer is 11 although
    // Hammer Suit (6) starts the same way. Asked of the suits, the same word gives 6.
    QTest::newRow("hammer: the item Hammer, not Hammer Suit") << item << QStringLiteral("hammer") << 11
                                                              << QStringList() << QString();
    QTest::newRow("hammer: the suit") << suit << QStringLiteral("HAMMER") << 6 << QStringList() << QString();
    QTest::newRow("hammer s: the item Hammer Suit") << item << QStringLiteral("hammer s") << 6 << QStringList()
                                                    << QString();
    QTest::newRow("super") << suit << QStringLiteral("super") << 1 << QStringList() << QString();
    QTest::newRow("mario, whole, before super mario") << suit << QStringLiteral("mario") << 0 << QStringList()
                                                      << QString();
    QTest::newRow("a card's start") << card << QStringLiteral("mush") << 1 << QStringList() << QString();

    // A start shared by several entries chooses none of them: the code is -1 and the candidates
    // are listed.
    QTest::newRow("suit f: two") << suit << QStringLiteral("f") << -1
                                 << QStringList{QStringLiteral("Fire Suit"), QStringLiteral("Frog Suit")} << QString();
    QTest::newRow("item mu: two") << item << QStringLiteral("mu") << -1
                                  << QStringList{QStringLiteral("Mushroom"), QStringLiteral("Music Box")}
                                  << QString();
    // The order of candidates is compared too. Hammer Suit (6) stands before Hammer (11), so it
    // follows the codes and not the alphabet.
    QTest::newRow("item ham: two") << item << QStringLiteral("ham") << -1
                                       << QStringList{QStringLiteral("Hammer Suit"), QStringLiteral("Hammer")}
                                       << QString();
    QTest::newRow("item f: two") << item << QStringLiteral("F") << -1
                                   << QStringList{QStringLiteral("Flower"), QStringLiteral("Frog")} << QString();
    QTest::newRow("card s: one") << card << QStringLiteral("s") << 3 << QStringList() << QString();

    // A misspelling is only suggested, never taken: the code stays -1 and nearest holds the name.
    QTest::newRow("a typo") << item << QStringLiteral("pwnig") << -1 << QStringList() << QStringLiteral("P-Wing");
    QTest::newRow("a letter dropped") << suit << QStringLiteral("Tanoki Suit") << -1 << QStringList()
                                      << QStringLiteral("Tanooki Suit");
    // hamer is one letter short of Hammer but far from the whole of Hammer Suit, so starts must be
    // weighed as well.
    QTest::newRow("a typo in a start") << suit << QStringLiteral("hamer") << -1 << QStringList()
                                       << QStringLiteral("Hammer Suit");
    // Here both Hammer and the start of Hammer Suit are one letter away, and the entry that is
    // near as a whole is preferred, although it comes later in the list.
    QTest::newRow("the closer whole text wins") << item << QStringLiteral("hamer") << -1 << QStringList()
                                                << QStringLiteral("Hammer");
    QTest::newRow("nothing near") << suit << QStringLiteral("Cape") << -1 << QStringList() << QString();
    QTest::newRow("an entry of another list") << card << QStringLiteral("P-Wing") << -1 << QStringList()
                                              << QString();
    QTest::newRow("empty") << card << QString() << -1 << QStringList() << QString();
    // With the hyphen ignored nothing is left to compare, and an empty start would otherwise fit
    // every card.
    QTest::newRow("only a hyphen") << card << QStringLiteral("-") << -1 << QStringList() << QString();
}

void TestStatusFields::entriesAsPlayersWriteThem()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QStringList, candidates);
    QFETCH(QString, nearest);
    const Status::CodeMatch match = Status::matchCode(Status::Kind(kind), text);
    QCOMPARE(match.code, code);
    QCOMPARE(match.candidates, candidates);
    QCOMPARE(match.nearest, nearest);
}

void TestStatusFields::nearestName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("nearest");
    QTest::newRow("a letter changed") << QStringLiteral("lifes") << QStringLiteral("lives");
    // Two letters are missing, yet a start is enough to be suggested.
    QTest::newRow("a start") << QStringLiteral("liv") << QStringLiteral("lives");
    QTest::newRow("two swapped") << QStringLiteral("siut") << QStringLiteral("suit");
    QTest::newRow("a letter more") << QStringLiteral("coinss") << QStringLiteral("coins");
    // item2 is one change from item1 and one insertion from item12; the earlier key is given.
    QTest::newRow("the first of a tie") << QStringLiteral("item2") << QStringLiteral("item1");
    QTest::newRow("two letters off a long word") << QStringLiteral("itme12") << QStringLiteral("item12");
    QTest::newRow("one letter: too short to guess") << QStringLiteral("x") << QString();
    // level differs from lives in two letters, e for i and l for s, which is already too far.
    QTest::newRow("nothing near") << QStringLiteral("level") << QString();
}

void TestStatusFields::nearestName()
{
    QFETCH(QString, text);
    QFETCH(QString, nearest);
    const QStringList keys = {QStringLiteral("lives"), QStringLiteral("suit"), QStringLiteral("coins"),
                              QStringLiteral("card1"), QStringLiteral("item1"), QStringLiteral("item12")};
    QCOMPARE(Status::nearest(keys, text), nearest);
}

QTEST_GUILESS_MAIN(TestStatusFields)
#include "tst_statusfields.moc"
