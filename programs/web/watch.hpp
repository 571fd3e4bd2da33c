// A demo opened in the page, played again at the game's own speed: the page's --watch.
// The same checks as the window's: the whole demo is first replayed unseen, and a
// recording that does not replay the game it recorded is refused.
#pragma once
#include <string>

#include "platform/web/web_audio.hpp"

namespace orbiline::web {

// Watches `demo` with the pictures of `pictures` and the high scores of `scoresFrom`
// (copied: nothing the watched game saves reaches them). Returns the native tool's exit
// status (0 watched, 2 unreadable, 3 not the game it recorded, 1 any other failure);
// the page hears how it went. The demo's sounds go to `audio`; the mute keys switch it for
// this watch only, as the window's --watch does.
int Watch(const std::string& demo, const std::string& pictures, const std::string& scoresFrom,
          WebAudio& audio);

}  // namespace orbiline::web
