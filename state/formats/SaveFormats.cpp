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

const SaveFormat &FormatOf(const QByteArray &head)
{
    // A new format is one more line here.
    static const std::vector<const SaveFormat *> formats = [] {
        std::vector<const SaveFormat *> all = {&FceuxStates(), &MednafenStates(), &RetroArchStates(), &NestopiaStates(),
                                                &MesenStates(), &Mesen2States()};
        for (const SaveFormat *foreign : ForeignStates())
            all.push_back(foreign);
        return all;
    }();
    for (const SaveFormat *format : formats) {
        if (format->claims(head))
            return *format;
    }
    return NestenStates();
}
