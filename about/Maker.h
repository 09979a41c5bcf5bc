#pragma once

#include <QLatin1StringView>

// Who made Quillborne and how to reach them: the About window's two links and
// the maker's own words in its description. Everything here, and nowhere else.
namespace Maker {

inline constexpr QLatin1StringView WebSite{"https://quillborne.github.io"};
inline constexpr QLatin1StringView Email{"quillborne@users.noreply.github.com"};

// First paragraph of the description: what the program is.
inline constexpr QLatin1StringView Introduction{"Quillborne is a save state editor for Super Mario Bros 3."};
// Last paragraph: two lines on when and why the About box came to be.
inline constexpr QLatin1StringView Note{"I added this box in the spring of 2024 so that you\n"
                                        "know where to find me and my other editors."};

} // namespace Maker
