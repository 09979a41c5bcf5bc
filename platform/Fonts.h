// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QLabel;

// A font by its character height in pixels, which a .ui file cannot hold (its
// fonts have point sizes only): a family, the height and a weight. Where the family is
// missing all the same (see AddLayoutFonts), a sans-serif of the desktop stands in.
inline QFont PixelFont(const QString &family, int pixelHeight, QFont::Weight weight = QFont::Normal)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setWeight(weight);
    return font;
}

// The windows were laid out in Arial and Tahoma. fontconfig serves Arial with the
// metric-compatible Liberation Sans (fonts-liberation2); Tahoma, which it has no
// stand-in for, is Wine's (fonts-wine), whose widths are Tahoma's, and which lies
// outside fontconfig's folders: this adds it to the program's own fonts. Every face
// in share/quillborne/fonts beside the program's folder comes first (a tree unpacked
// anywhere brings both there), then Tahoma from Wine's folder, else from the
// folder the build names in QUILLBORNE_EXTRA_FONTS. Call it once the application
// object exists and before any window is made. A missing file is left out without
// a word. On Windows, which has both faces, it adds nothing.
void AddLayoutFonts();

// Sets label's text so that none of it is cut off, whatever font stands in: a label
// whose text needs more room than its size gives grows within room (its parent's
// coordinates, from the label's top-left corner on), word-wrapped ones downwards
// only, others as they size themselves. Text that does not fit even then is cut
// after the last whole line that does, ending in "…", and the whole of it goes into
// the tooltip. Where it fits, a word-wrapped label keeps its size and any other
// label takes the size of its text.
void FitLabelText(QLabel &label, const QString &text, const QRect &room);
