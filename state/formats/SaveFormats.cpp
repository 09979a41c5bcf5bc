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

namespace {

const SaveFormat *claimant(const QByteArray &head)
{
    // A new format is one more line here.
    static const std::vector<const SaveFormat *> formats = [] {
        std::vector<const SaveFormat *> all = {&FceuxStates(), &MednafenStates(), &RetroArchStates(), &NestopiaStates()};
        for (const SaveFormat *foreign : ForeignStates())
            all.push_back(foreign);
        return all;
    }();
    for (const SaveFormat *format : formats) {
        if (format->claims(head))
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
