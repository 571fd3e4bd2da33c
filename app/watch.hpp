// `orbiline --watch DEMO`: a demo played again in a real window, at the game's own speed.
// The game runs on the headless display from the demo's events, exactly as the replay tool
// runs it, so the window shows the very frames `orbiline-replay --png` writes; the
// keyboard only watches (Esc or closing the window ends, P pauses, M switches the sound).
#pragma once
#include <string>

#include "platform/sdl/keymap.hpp"

namespace orbiline::watch {

struct Options {
    std::string demo;
    std::string pictures;    // the folder of wind.gif, title.gif, title2.gif
    std::string scoresFrom;  // the folder whose Dat.dat the game starts from (a copy is used)
    int scale = 0;           // 0: the largest whole scale that fits the screen
    int volume = 100;        // the sounds: 0..100
    bool mute = false;
    KeyMap keys{};  // the viewer's mute keys come from here
};

// Returns the process exit status: 0 watched (to the end or until the viewer ended it),
// 2 a demo that cannot be read or parsed, 3 a recording that does not replay the game it
// recorded, 1 any other failure. Messages go to stderr.
int Watch(const Options& options);

// What the watch shows for one of the game's message boxes: the game's own words, but where
// they would say that something is saved now.
std::string WatchedBoxText(const std::string& text);

}  // namespace orbiline::watch
