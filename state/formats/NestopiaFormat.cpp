// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFormats.h"

#include "NestopiaData.h"

// Nestopia's own save states (.nst), and RetroArch's with the Nestopia core from
// before RetroArch wrapped them: the data the core gives, nothing around it.
namespace {

class NestopiaFormat : public SaveFormat
{
public:
    QString name() const override { return QStringLiteral("Nestopia"); }
    QString retroArchCore() const override { return QStringLiteral("Nestopia"); }
    QStringList patterns() const override { return {QStringLiteral("*.nst")}; }
    const std::vector<QByteArray> &signatures() const override
    {
        static const std::vector<QByteArray> signatures = {Nestopia::Signature};
        return signatures;
    }

    Decoded decode(const QByteArray &file) const override
    {
        Nestopia::Data data = Nestopia::decode(file);
        Decoded state;
        state.layout = data.layout;
        if (!data.compressed)
            state.inPlaceAt = 0;
        state.bytes = std::move(data.bytes);
        return state;
    }

    QByteArray encode(const QByteArray &, const QByteArray &decoded) const override
    {
        return Nestopia::encode(decoded);
    }
};

} // namespace

const SaveFormat &NestopiaStates()
{
    static const NestopiaFormat format;
    return format;
}
