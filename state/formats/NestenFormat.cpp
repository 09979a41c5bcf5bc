// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

// NESten keeps the console's RAM from byte 29 of its states and the cartridge's
// work RAM from byte 6482, uncompressed and in every state at the same place, so
// a field is one byte at a fixed offset of the file: lives at 1875, coins at 14068.
namespace {

class NestenFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("NESten"); }
    QStringList patterns() const override { return {QStringLiteral("*.ss[0-9]")}; }
    // Nothing in its header is NESten's own; any file no other format claims.
    bool claims(const QByteArray &) const override { return true; }
    std::optional<Layout> fixedLayout() const override { return Layout{29, 6482}; }

    // Never read whole: the pass moves the fields' bytes in place.
    Decoded decode(const QByteArray &file) const override
    {
        return {file, *fixedLayout(), 0, QString()};
    }
    QByteArray encode(const QByteArray &, const QByteArray &decoded) const override { return decoded; }
};

} // namespace

const SaveFormat &NestenStates()
{
    static const NestenFormat format;
    return format;
}
