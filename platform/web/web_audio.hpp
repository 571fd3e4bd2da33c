// The game's sounds in the page, through the browser's Web Audio (platform/web/library_sound.js):
// the same clips as the window's, decoded and mixed by the browser. The browser lets a page
// sound only after the player's first key press; sounds before it are not heard.
#pragma once
#include <vector>

#include "sound/sounds.hpp"

namespace orbiline {

class WebAudio : public sound::Player {
public:
    // `folder`: where the page serves the clips from, relative to the page.
    explicit WebAudio(const char* folder);
    void Play(const std::vector<sound::Event>& events) override;
};

}  // namespace orbiline
