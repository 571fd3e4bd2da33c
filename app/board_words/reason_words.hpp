// The board's reason codes in the player's words: one table for the window, orbiline-replay
// and the page.
#pragma once
#include <string>

namespace orbiline {

// A code the board documents in words; any other named as the board gave it.
std::string ReasonInWords(const std::string& code, bool english);

}  // namespace orbiline
