// The settings the player chose (fullscreen, window scale, sound volume and mute, keys),
// how fullscreen fits the picture, which the player sets by hand ([window] fit=sharp),
// kept in $XDG_CONFIG_HOME/orbiline/settings.ini (default ~/.config/orbiline/), and the
// game's language, which the player sets there by hand ([game] language=en), and the board
// of ranked play ([board] url=..., name=...).
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace orbiline {

// The file holds two short lines; anything longer is not ours.
constexpr size_t kMaxSettingsBytes = 4096;

struct WindowSettings {
    int scale = 0;  // 0: none chosen, open at the largest that fits
    bool fullscreen = false;
    std::string language{};  // [game] language: "ja", "en", or "" when the file names none
    int volume = 100;        // [sound] 0..100
    bool mute = false;
    // [keys] as the file gives them, (action, key names) in file order; read by KeyMap,
    // written back as they are.
    std::vector<std::pair<std::string, std::string>> keys{};
    // [window] fit=sharp: fullscreen fills the screen's height (or width) with sharp pixels of
    // unequal sizes; fit=whole (the default): the largest whole factor, with wider borders.
    bool sharpFit = false;
    // [board], set by hand: the board ranked games are played for, and the name they go under.
    std::string boardUrl{};
    std::string boardName{};
    bool operator==(const WindowSettings&) const = default;
};

// The file's path from the environment; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsPath();

// Reads the file. A missing file gives the defaults silently; a damaged, empty or
// unknown one gives the defaults and one line in *warning. The sections [window]
// (scale, fullscreen) and [sound] (volume, mute) are each whole or absent, but for
// [window]'s fit, which may also stand alone; [board] holds url and name, either or both;
// [keys] holds any `action = names` lines,
// judged one by one when the keys are set up.
WindowSettings ParseSettings(const std::string& text, bool* ok);
WindowSettings LoadSettings(const std::string& path, std::string* warning);

std::string FormatSettings(const WindowSettings& s);
// Writes the whole file atomically (a temporary beside it, then renamed over it),
// creating its folder. False with *error set on failure; the old file is then untouched.
bool SaveSettings(const std::string& path, const WindowSettings& s, std::string* error);

}  // namespace orbiline
