// The page's settings: the desktop's settings.ini, under the same rules, in the save
// folder the browser keeps. The page edits it through the functions below.
#pragma once
#include <string>

#include "platform/settings/settings.hpp"

namespace orbiline::web {

// Reads `folder`/settings.ini (a damaged one gives the defaults and a warning on the console).
WindowSettings LoadPageSettings(const std::string& folder);
// Keeps the sound's mute in the settings file, as the window does when M switches it.
void RememberMute(bool muted);

}  // namespace orbiline::web

extern "C" {
// The settings file as it would be written now (the defaults when there is none or it is damaged).
const char* orb_settings_text();
// Saves `text` as the settings file when it is one the game accepts: 1 saved, 0 refused.
int orb_settings_save(const char* text);
// Sets the game's language ("ja" or "en") in the settings file: 1 saved, 0 refused.
int orb_settings_language(const char* code);
// The player's name on the board: [board] name ("" when none).
const char* orb_board_name();
// Sets [board] name in the settings file: 1 saved, 0 refused.
int orb_settings_board_name(const char* name);
// A board reason code in the window's English words, held until the next call.
const char* orb_reason_in_words(const char* code);
}
