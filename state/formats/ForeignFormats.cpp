// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

// States of emulators whose formats this program cannot edit yet. Read at NESten's
// offsets they would show noise, and a byte written there would damage them: they
// are known by their first bytes and refused.
namespace {

class ForeignFormat : public SaveFormat
{
public:
    ForeignFormat(QByteArray magic, QString emulator)
        : m_magic(std::move(magic))
        , m_emulator(std::move(emulator))
    {
    }

    QString name() const override { return m_emulator; }
    bool claims(const QByteArray &head) const override { return head.startsWith(m_magic); }
    QString refusal() const override
    {
        return QStringLiteral("it is %1, which Quillborne cannot edit yet").arg(m_emulator);
    }
    Decoded decode(const QByteArray &) const override { throw FormatError(refusal()); }
    QByteArray encode(const QByteArray &, const QByteArray &) const override { throw FormatError(refusal()); }

private:
    QByteArray m_magic;
    QString m_emulator;
};

} // namespace

const std::vector<const SaveFormat *> &ForeignStates()
{
    // None left: Mesen's and Mesen 2's states are formats of their own now.
    static const std::vector<const SaveFormat *> all;
    return all;
}
