// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// A font by its character height in pixels, which a .ui file cannot hold (its
// fonts have point sizes only): a family, the height and a weight. Where the family is
// missing, as Tahoma mostly is outside Windows, a sans-serif of the desktop
// stands in.
inline QFont PixelFont(const QString &family, int pixelHeight, QFont::Weight weight = QFont::Normal)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setWeight(weight);
    return font;
}
