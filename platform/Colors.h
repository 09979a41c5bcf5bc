// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// A colour in the 0x00BBGGRR form, red in the low byte: our controls' colour
// properties take it, and the .ui files store it as a number (a HoverColor of
// 16711935 is 0xFF00FF, fuchsia).
using TColor = quint32;

inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clFuchsia = 0xFF00FF;

inline QColor ToQColor(TColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

inline TColor ToTColor(const QColor &color)
{
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}
