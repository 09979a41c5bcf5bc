// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

// States of emulators whose formats this program cannot edit yet. Read at NESten's
// offsets they would show noise, and a byte written there would damage them: they
// are known by their first bytes and refused.
namespace {

class ForeignFormat : public SaveFormat
{
public:
    ForeignFormat(QByteArray magic, QString name, QString pattern, QString what)
        : m_magic(std::move(magic))
        , m_name(std::move(name))
        , m_pattern(std::move(pattern))
        , m_what(std::move(what))
    {
    }

    QString name() const override { return m_name; }
    QStringList patterns() const override { return {m_pattern}; }
    std::vector<QByteArray> signatures() const override { return {m_magic}; }
    QString refusal() const override
    {
        return QStringLiteral("it is %1, which Quillborne cannot edit yet").arg(m_what);
    }
    Decoded decode(const QByteArray &) const override { throw FormatError(refusal()); }
    QByteArray encode(const QByteArray &, const QByteArray &) const override { throw FormatError(refusal()); }

private:
    QByteArray m_magic;
    QString m_name;
    QString m_pattern;
    QString m_what;
};

} // namespace

const std::vector<const SaveFormat *> &ForeignStates()
{
    static const ForeignFormat mesen2("MSS", QStringLiteral("Mesen 2"), QStringLiteral("*.mss"),
                                      QStringLiteral("a Mesen save state"));
    static const std::vector<const SaveFormat *> all = {&mesen2};
    return all;
}
