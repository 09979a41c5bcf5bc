// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusFields.h"

namespace Status {

const QStringList &codes(Kind kind)
{
    static const QStringList none;
    static const QStringList suits = {
        QStringLiteral("Mario"),        QStringLiteral("Super Mario"),
        QStringLiteral("Fire Suit"),    QStringLiteral("Racoon Suit"),
        QStringLiteral("Frog Suit"),    QStringLiteral("Tanooki Suit"),
        QStringLiteral("Hammer Suit"),
    };
    static const QStringList cards = {
        QStringLiteral("None"), QStringLiteral("Mushroom"),
        QStringLiteral("Flower"), QStringLiteral("Star"),
    };
    static const QStringList items = {
        QStringLiteral("None"),    QStringLiteral("Mushroom"),    QStringLiteral("Flower"),
        QStringLiteral("Leaf"),    QStringLiteral("Frog"),        QStringLiteral("Tanooki"),
        QStringLiteral("Hammer Suit"), QStringLiteral("Cloud"),   QStringLiteral("P-Wing"),
        QStringLiteral("Star"),    QStringLiteral("Anchor"),      QStringLiteral("Hammer"),
        QStringLiteral("Whistle"), QStringLiteral("Music Box"),
    };
    switch (kind) {
    case Kind::Suit: return suits;
    case Kind::Card: return cards;
    case Kind::Item: return items;
    case Kind::Count: break;
    }
    return none;
}

bool isCode(const Field &field, int byte)
{
    return field.kind == Kind::Count || (byte >= 0 && byte < codes(field.kind).size());
}

int codedFields()
{
    int coded = 0;
    for (const Field &field : fields())
        coded += field.kind != Kind::Count;
    return coded;
}

int outsideCodes(const std::vector<int> &bytes)
{
    int outside = 0;
    for (std::size_t i = 0; i < bytes.size() && i < fields().size(); ++i) {
        if (!isCode(fields()[i], bytes[i]))
            ++outside;
    }
    return outside;
}

const std::vector<Field> &fields()
{
    static const std::vector<Field> map = [] {
        std::vector<Field> f = {
            {QStringLiteral("Lives"), 0x0736, Kind::Count},
            {QStringLiteral("Suit"), 0x0746, Kind::Suit},
            {QStringLiteral("Coins"), 0x7DA2, Kind::Count},
        };
        // Items 1-28 and the three cards are one run of 31 bytes from $7D80.
        for (int n = 1; n <= 3; ++n)
            f.push_back({QStringLiteral("Card %1").arg(n), 0x7D9B + n, Kind::Card});
        for (int n = 1; n <= 28; ++n)
            f.push_back({QStringLiteral("Item %1").arg(n), 0x7D7F + n, Kind::Item});
        return f;
    }();
    return map;
}

const std::vector<const Field *> &loadOrder()
{
    static const std::vector<const Field *> order = [] {
        std::vector<const Field *> o;
        for (const Field &f : fields())
            o.push_back(&f);
        std::swap(o[1], o[2]); // coins before the suit
        return o;
    }();
    return order;
}

} // namespace Status
