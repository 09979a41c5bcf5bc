// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include <QtAlgorithms>

#include <limits>

// Tells from a file's first bytes which save-state format it belongs to. The formats' start
// sequences are gathered into one table in list order, and a single pass over it finds both the
// format that matches and the one that a flipped bit would bring in; a head that matches nothing
// falls to NestenStates(). List and table are built at first use and kept until the program ends.
FormatError::FormatError(const QString &why)
    : std::runtime_error(why.toStdString())
{
}

QString FormatError::why() const
{
    return QString::fromStdString(what());
}

WithoutWorkRam::WithoutWorkRam()
    : FormatError(QStringLiteral("no work RAM"))
{
}

const std::vector<QByteArray> &SaveFormat::signatures() const
{
    static const std::vector<QByteArray> none;
    return none;
}

bool SaveFormat::StartsWithOne(const QByteArray &head, const std::vector<QByteArray> &starts)
{
    for (const QByteArray &start : starts) {
        if (head.startsWith(start))
            return true;
    }
    return false;
}

const std::vector<const SaveFormat *> &SaveFormats()
{
    static const std::vector<const SaveFormat *> formats = {
#define QUILLBORNE_FORMAT(made) &made(),
#include "FormatList.h"
#undef QUILLBORNE_FORMAT
    };
    return formats;
}

namespace {

struct Start
{
    // A view, not a copy: the array that starts() refers to has to live as long as the table.
    QByteArrayView bytes;
    const SaveFormat *format;
};

// Every format's starts, in the order of the list: where two formats claim a
// head, the first one listed takes it.
const std::vector<Start> &allStarts()
{
    static const std::vector<Start> starts = [] {
        std::vector<Start> all;
        for (const SaveFormat *format : SaveFormats()) {
            for (const QByteArray &start : format->starts())
                all.push_back({start, format});
        }
        return all;
    }();
    return starts;
}

} // namespace

Recognition Recognise(const QByteArray &head)
{
    Recognition seen;
    // Which head, of those one bit away, a format would claim first: its flipped
    // bit's place, byte by byte, the lowest bit of a byte first.
    qsizetype nearest = std::numeric_limits<qsizetype>::max();
    for (const Start &start : allStarts()) {
        if (head.size() < start.bytes.size())
            continue;
        int distance = 0;
        qsizetype flipped = 0;
        // The count stops mattering at two differing bits, so the comparison ends there and the
        // start is passed over below.
        for (qsizetype at = 0; at < start.bytes.size() && distance <= 1; ++at) {
            const auto differ = static_cast<quint8>(head[at] ^ start.bytes[at]);
            if (differ != 0) {
                distance += qPopulationCount(differ);
                // A lone difference of 0x10 in byte 2 gives 2 * 8 + 4 = 20.
                flipped = at * 8 + qCountTrailingZeroBits(differ);
            }
        }
        if (distance == 0 && !seen.format)
            seen.format = start.format;
        // A head that has the start itself keeps it whatever bit after it is flipped.
        if (distance == 0 && head.size() > start.bytes.size())
            flipped = start.bytes.size() * 8;
        else if (distance != 1)
            continue;
        // An exact four-byte start counts as bit 32 here, so another start that differs at bit 20
        // goes before it. On a tie the format listed first stays.
        if (flipped < nearest) {
            nearest = flipped;
            seen.nearly = start.format;
        }
    }
    if (!seen.format)
        seen.format = &NestenStates();
    return seen;
}

const SaveFormat &FormatOf(const QByteArray &head)
{
    return *Recognise(head).format;
}

QStringList Globs(const QString &pattern)
{
    // Expands the first bracket and leaves the rest of the pattern to the recursive call, so two
    // brackets give each combination, the first one changing slowest. A pattern without a closed
    // bracket comes back as it is.
    const qsizetype open = pattern.indexOf(QLatin1Char('['));
    const qsizetype close = pattern.indexOf(QLatin1Char(']'), open + 1);
    if (open < 0 || close < 0)
        return {pattern};
    const QString inside = pattern.mid(open + 1, close - open - 1);
    QString characters;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        // A hyphen makes a range only between two characters; at either end it stands for itself.
        if (i + 2 < inside.size() && inside[i + 1] == QLatin1Char('-')) {
            for (char16_t c = inside[i].unicode(); c <= inside[i + 2].unicode(); ++c)
                characters += QChar(c);
            i += 2;
        } else {
            characters += inside[i];
        }
    }
    QStringList globs;
    for (const QChar c : characters) {
        for (const QString &rest : Globs(pattern.mid(close + 1)))
            globs << pattern.left(open) + c + rest;
    }
    return globs;
}
