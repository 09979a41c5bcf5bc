// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusFields.h"

#include <algorithm>
#include <utility>

namespace Status {

// A code is a list position, so inserting or reordering an entry changes what stored bytes mean.
// The lists' sizes also set which bytes isCode accepts. The reference stays valid because the
// lists are static.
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

// Both sides of a comparison must pass through here: "Tanooki Suit" becomes "tanookisuit", which
// no unfolded name would equal.
QString folded(const QString &text)
{
    QString f = text.toLower();
    f.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    // The lists keep their own spellings; players write these.
    static const std::pair<QString, QString> spellings[] = {
        {QStringLiteral("raccoon"), QStringLiteral("racoon")},
    };
    // Replaces the spelling wherever it stands, so "Raccoon Suit" folds to "racoonsuit". A cut-off
    // "raccoo" stays as it is, fits no start and is left to nearest().
    for (const auto &[written, listed] : spellings)
        f.replace(written, listed);
    return f;
}

namespace {

// Edits (a letter added, dropped, changed, or two swapped) from a to b.
int distance(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // d[i][j] is the cost of turning the first i letters of a into the first j of b. Row and
    // column 0 are pure additions and drops.
    std::vector<std::vector<int>> d(std::size_t(n + 1), std::vector<int>(std::size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i)
        d[std::size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][std::size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const std::size_t u = std::size_t(i);
            const std::size_t v = std::size_t(j);
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[u][v] = std::min({d[u - 1][v] + 1, d[u][v - 1] + 1, d[u - 1][v - 1] + cost});
            // Two neighbours swapped count as one edit: "satr" to "star" costs 1, where two
            // changed letters would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[u][v] = std::min(d[u][v], d[u - 2][v - 2] + 1);
        }
    }
    return d[std::size_t(n)][std::size_t(m)];
}

} // namespace

QString nearest(const QStringList &names, const QString &text)
{
    const QString f = folded(text);
    // A short word is too easily near anything.
    const int limit = f.size() <= 2 ? 0 : f.size() <= 5 ? 1 : 2;
    // Without this return, the empty start of a name would be at distance 0 from an empty text,
    // and some name would be returned.
    if (f.isEmpty())
        return QString();
    QString best;
    // A score must be below this to be taken, and whole is at least 0, so a start more than limit
    // edits away cannot win.
    std::pair<int, int> bestScore{limit + 1, 0};
    for (const QString &name : names) {
        const QString n = folded(name);
        const int whole = distance(f, n);
        // A start a letter shorter or longer than text, for a letter dropped or doubled.
        int start = whole;
        for (qsizetype length = f.size() - 1; length <= f.size() + 1; ++length)
            start = std::min(start, distance(f, n.left(length)));
        // The whole distance breaks ties between equal starts: for "hammr", Hammer Suit scores {1,
        // 5} and Hammer {1, 1}, so Hammer wins though listed later. On a full tie the earlier name
        // stays.
        const std::pair<int, int> score{start, whole};
        if (score < bestScore) {
            bestScore = score;
            best = name;
        }
    }
    return best;
}

CodeMatch matchCode(Kind kind, const QString &text)
{
    CodeMatch match;
    const QString f = folded(text);
    if (f.isEmpty())
        return match;
    const QStringList &entries = codes(kind);
    QList<int> fitted;
    for (int code = 0; code < entries.size(); ++code) {
        const QString entry = folded(entries[code]);
        // A whole match ends the search even after other entries have fitted: for the item
        // "hammer", Hammer Suit (6) is noted first, yet Hammer (11) is returned.
        if (entry == f) {
            match.code = code;
            return match;
        }
        if (entry.startsWith(f))
            fitted << code;
    }
    if (fitted.size() == 1) {
        match.code = fitted.constFirst();
        return match;
    }
    // Two or more fits leave code at -1 and list them all: the item "mu" gives Mushroom and Music
    // Box.
    for (const int code : fitted)
        match.candidates << entries[code];
    if (fitted.isEmpty())
        match.nearest = nearest(entries, text);
    return match;
}

// For a suit, with seven entries, bytes 0 to 6 pass and 7 does not.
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
    // Bytes pair with fields by index alone, so they must come in the order of fields(). The
    // shorter of the two ends the count.
    for (std::size_t i = 0; i < bytes.size() && i < fields().size(); ++i) {
        if (!isCode(fields()[i], bytes[i]))
            ++outside;
    }
    return outside;
}

const std::vector<Field> &fields()
{
    // Built once and not changed afterwards: loadOrder() keeps pointers into this vector, and a
    // Save finds a field's byte by its pointer's distance from data().
    static const std::vector<Field> map = [] {
        std::vector<Field> f = {
            {QStringLiteral("Lives"), 0x0736, Kind::Count},
            {QStringLiteral("Suit"), 0x0746, Kind::Suit},
            {QStringLiteral("Coins"), 0x7DA2, Kind::Count},
        };
        // Items 1-28 and the three cards are one run of 31 bytes from $7D80.
        for (int n = 1; n <= 3; ++n)
            f.push_back({QStringLiteral("Card %1").arg(n), 0x7D9B + n, Kind::Card});
        // Item 1 lies at $7D80 and item 28 at $7D9B, right before card 1 at $7D9C.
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
        // Relies on suit and coins being entries 1 and 2 of fields(); a field inserted before them
        // would make this swap the wrong pair.
        std::swap(o[1], o[2]); // coins before the suit
        return o;
    }();
    return order;
}

} // namespace Status
