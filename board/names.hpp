// Player names: what the board accepts and shows.
#pragma once

#include <string>
#include <string_view>

namespace board {

constexpr int max_name_chars = 16;

// 1 to 16 code points of valid UTF-8, none a control, format, separator, surrogate,
// private-use or noncharacter, not only spaces (docs/board.md, Names).
bool valid_name(std::string_view name);

// The text with & < > " ' replaced by entities, for HTML.
std::string html_escape(std::string_view text);

}  // namespace board
