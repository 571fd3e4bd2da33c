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

// Far above any file a player writes by hand; the game never writes more than it reads.
constexpr size_t kMaxSettingsBytes = 64 * 1024;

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

// Reads every entry on its own: [window] scale, fullscreen, fit; [sound] volume, mute;
// [game] language; [board] url, name (not empty); [keys] any `action = names` lines, judged when the keys are
// set up. An entry missing takes its default; one the game cannot take (a value out of range, an unknown key,
// a line that is no entry) is named in one line of *warnings ("NAME:LINE: ...") and its default is used. A
// second occurrence of an entry is named too; the first counts.
WindowSettings ParseSettings(const std::string& text, const std::string& name,
                             std::vector<std::string>* warnings);
// The same, *ok false when anything was named (the page's editor keeps only a clean file).
WindowSettings ParseSettings(const std::string& text, bool* ok);
// Reads the file. A missing file gives the defaults silently; one that cannot be read
// (too large, not a regular file) gives the defaults and one line.
WindowSettings LoadSettings(const std::string& path, std::vector<std::string>* warnings);

// A fresh file holding `s`.
std::string FormatSettings(const WindowSettings& s);
// `text` with the entries the game owns set to `s`: an entry that already says so is left
// as it is, one that differs has its line rewritten in place, a missing one is added to its
// section (or a new section at the end). Every other line (comments, unknown keys, entries
// the game does not take, the player's order) is kept.
std::string UpdateSettingsText(const std::string& text, const WindowSettings& s);
// Writes `s` atomically (a temporary beside it, then renamed over it), creating its folder
// and keeping the lines of the file there. False with *error set on failure, the old file
// untouched: also when the file there cannot be read (its lines would be lost) or when the
// result would be larger than the game reads back.
bool SaveSettings(const std::string& path, const WindowSettings& s, std::string* error);

}  // namespace orbiline
