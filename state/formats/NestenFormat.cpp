// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include <algorithm>

// NESten keeps the console's RAM from byte 29 of its states and the cartridge's
// work RAM from byte 6482, uncompressed and in every state at the same place, so
// a field is one byte at a fixed offset of the file: lives at 1875, coins at 14068.
// Its states have no signature this program knows, so this format takes every
// file no other claims, and refuses those that plainly are none of its states.
namespace {

// The shortest file that holds every field.
qint64 shortest(const Layout &layout)
{
    qint64 end = 0;
    for (const Status::Field &field : Status::fields())
        end = std::max(end, layout.offsetOf(field) + 1);
    return end;
}

class NestenFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("NESten"); }
    QStringList patterns() const override { return {QStringLiteral("*.ss[0-9]")}; }
    // As the dialog always listed them, whatever follows ".ss".
    QStringList dialogPatterns() const override { return {QStringLiteral("*.ss*")}; }
    std::optional<Layout> fixedLayout() const override { return Layout{29, 6482}; }

    QString refusalOf(const QByteArray &head, qint64 size, const SaveFormat *nearly) const override
    {
        const QString kind = KindOfOtherFile(head, size);
        if (!kind.isEmpty())
            return QStringLiteral("it is %1, not a save state Quillborne can edit").arg(kind);
        if (nearly)
            return QStringLiteral("its first bytes are one bit away from those of %1 save states: it looks like a "
                                  "damaged one, which Quillborne does not edit")
                .arg(nearly->name());
        const qint64 least = shortest(*fixedLayout());
        if (size < least)
            return QStringLiteral("at %1 bytes it is too short to be a save state Quillborne can edit: a NESten "
                                  "state holds at least %2 bytes")
                .arg(size)
                .arg(least);
        if (size > MaxStateSize)
            return QStringLiteral("at %1 bytes it is too large to be a save state Quillborne can edit").arg(size);
        return QString();
    }

    // Never read whole: the pass moves the fields' bytes in place.
    Decoded decode(const QByteArray &file) const override
    {
        return {file, *fixedLayout(), 0};
    }
    QByteArray encode(const QByteArray &, const QByteArray &decoded) const override { return decoded; }
};

} // namespace

const SaveFormat &NestenStates()
{
    static const NestenFormat format;
    return format;
}
