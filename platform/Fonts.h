#pragma once

#include <QFont>

// A font as the window definitions give it: a family, a character height in
// pixels (a .ui font holds only point sizes) and a weight. Where the family is
// missing, as Tahoma mostly is outside Windows, a sans-serif of the desktop
// stands in.
inline QFont DefinitionFont(const QString &family, int pixelHeight, QFont::Weight weight = QFont::Normal)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setWeight(weight);
    return font;
}
