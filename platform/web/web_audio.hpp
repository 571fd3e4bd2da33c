// The game's sounds in the page, through the browser's Web Audio (platform/web/library_sound.js):
// the same clips as the window's, decoded and mixed by the browser. The browser lets a page
// sound only after the player's first key press; sounds before it are not heard. Muting is
// shown in the page's sound button.
#pragma once
#include <vector>

#include "game/sound/sounds.hpp"

namespace orbiline {

class WebAudio : public sound::Player {
public:
    // `folder`: where the page serves the clips from, relative to the page.
    explicit WebAudio(const char* folder);
    void Play(const std::vector<sound::Event>& events) override;

    void SetMuted(bool muted);
    bool Muted() const { return muted_; }
    void SetVolume(int volume) { volume_ = volume; }  // 0..100, as settings.ini gives it

private:
    bool muted_ = false;
    int volume_ = 100;
};

}  // namespace orbiline
