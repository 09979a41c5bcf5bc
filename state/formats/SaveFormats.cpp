// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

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

bool SaveFormat::claims(const QByteArray &head) const
{
    for (const QByteArray &signature : signatures()) {
        if (head.startsWith(signature))
            return true;
    }
    return false;
}

const std::vector<const SaveFormat *> &SaveFormats()
{
    // A new format is one more line here.
    static const std::vector<const SaveFormat *> formats = {
        &NestenStates(), &FceuxStates(), &MednafenStates(), &RetroArchStates(),
        &NestopiaStates(), &MesenStates(), &Mesen2States(),
    };
    return formats;
}

namespace {

const SaveFormat *claimant(const QByteArray &head)
{
    const SaveFormat &nesten = NestenStates();
    for (const SaveFormat *format : SaveFormats()) {
        if (format != &nesten && format->claims(head))
            return format;
    }
    return nullptr;
}

} // namespace

const SaveFormat &FormatOf(const QByteArray &head)
{
    const SaveFormat *format = claimant(head);
    return format ? *format : NestenStates();
}

const SaveFormat *NearlyClaimedBy(const QByteArray &head)
{
    // One bit flipped in a signature is how a damaged state of another format
    // would pass for a NESten state.
    QByteArray flipped = head;
    for (qsizetype at = 0; at < head.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            flipped[at] = static_cast<char>(head[at] ^ (1 << bit));
            if (const SaveFormat *format = claimant(flipped))
                return format;
        }
        flipped[at] = head[at];
    }
    return nullptr;
}

QStringList Globs(const QString &pattern)
{
    const qsizetype open = pattern.indexOf(QLatin1Char('['));
    const qsizetype close = pattern.indexOf(QLatin1Char(']'), open + 1);
    if (open < 0 || close < 0)
        return {pattern};
    const QString inside = pattern.mid(open + 1, close - open - 1);
    QString characters;
    for (qsizetype i = 0; i < inside.size(); ++i) {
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
