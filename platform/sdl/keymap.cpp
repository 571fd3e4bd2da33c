#include "platform/sdl/keymap.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/sdl_display.hpp"
#include "render/display.hpp"

namespace orbiline {

namespace {

constexpr const char* kNames[kActionCount] = {"up",   "down",   "left",  "right", "fire",
                                              "dust", "shield", "pause", "mute",  "fullscreen"};

// The game's own key for each action that reaches it.
constexpr int kGameKeys[kActionCount] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X, VK_C, 0, 0, 0};

std::array<std::vector<int32_t>, kActionCount> Defaults() {
    return {{{SDLK_UP},
             {SDLK_DOWN},
             {SDLK_LEFT},
             {SDLK_RIGHT},
             {SDLK_z},
             {SDLK_x},
             {SDLK_c},
             {SDLK_p, SDLK_PAUSE, SDLK_ESCAPE},
             {SDLK_m},
             {SDLK_F11}}};
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// "Z, Space, Keypad 8": SDL's key names, separated by commas. False with *bad naming the
// first name SDL does not know.
bool ParseList(const std::string& text, std::vector<int32_t>* keys, std::string* bad) {
    keys->clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string name =
            Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!name.empty()) {
            const SDL_Keycode sym = SDL_GetKeyFromName(name.c_str());
            if (sym == SDLK_UNKNOWN) {
                *bad = name;
                return false;
            }
            if (std::find(keys->begin(), keys->end(), sym) == keys->end()) keys->push_back(sym);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

const char* ActionName(Action a) { return kNames[static_cast<int>(a)]; }

KeyMap::KeyMap() : keys_(Defaults()) {}

KeyMap KeyMap::FromSettings(const std::vector<std::pair<std::string, std::string>>& lines,
                            std::vector<std::string>* warnings) {
    KeyMap map;
    std::array<bool, kActionCount> chosen{};
    for (const auto& [name, value] : lines) {
        const auto* it = std::find(std::begin(kNames), std::end(kNames), name);
        if (it == std::end(kNames)) {
            warnings->push_back("[keys] " + name +
                                ": no such action (up, down, left, right, fire, dust, shield, "
                                "pause, mute, fullscreen)");
            continue;
        }
        const int a = static_cast<int>(it - std::begin(kNames));
        std::vector<int32_t> keys;
        std::string bad;
        if (!ParseList(value, &keys, &bad)) {
            warnings->push_back("[keys] " + name + ": no key is called \"" + bad + "\"; " + name +
                                " keeps its default keys");
        } else if (keys.empty()) {
            warnings->push_back("[keys] " + name + ": no keys given; " + name + " keeps its default keys");
        } else {
            map.keys_[a] = std::move(keys);
            chosen[a] = true;
        }
    }
    // A key held by two actions: every chosen action holding it goes back to its defaults,
    // until no key is shared (defaults never share one, so this ends).
    const auto defaults = Defaults();
    for (bool again = true; again;) {
        again = false;
        for (int a = 0; a < kActionCount && !again; ++a) {
            for (int b = 0; b < kActionCount && !again; ++b) {
                if (a == b) continue;
                for (int32_t key : map.keys_[a]) {
                    if (std::find(map.keys_[b].begin(), map.keys_[b].end(), key) == map.keys_[b].end())
                        continue;
                    for (int c : {a, b}) {
                        if (!chosen[c]) continue;
                        warnings->push_back("[keys] " + std::string(kNames[c]) + ": " + SDL_GetKeyName(key) +
                                            " is also given to " + kNames[c == a ? b : a] + "; " + kNames[c] +
                                            " keeps its default keys");
                        map.keys_[c] = defaults[c];
                        chosen[c] = false;
                    }
                    again = true;
                    break;
                }
            }
        }
    }
    return map;
}

bool KeyMap::Is(Action a, int32_t sym) const {
    const auto& k = keys_[static_cast<int>(a)];
    return std::find(k.begin(), k.end(), sym) != k.end();
}

bool KeyMap::HeldByGameAction(int32_t sym) const {
    for (int a = 0; a < kActionCount; ++a)
        if (static_cast<Action>(a) != Action::Pause && Is(static_cast<Action>(a), sym)) return true;
    return false;
}

int KeyMap::GameKeyOf(int32_t sym) const {
    for (int a = 0; a <= static_cast<int>(Action::Shield); ++a)
        if (Is(static_cast<Action>(a), sym)) return kGameKeys[a];
    // Any other key is passed on as it is (the window takes its own keys before this), but a
    // default key whose action moved elsewhere does nothing.
    const int vk = SdlDisplay::VirtualKeyOf(sym);
    return std::find(std::begin(kGameKeys), std::end(kGameKeys), vk) == std::end(kGameKeys) ? vk : 0;
}

std::string KeyMap::Describe(Action a) const {
    std::string out;
    for (int32_t key : keys_[static_cast<int>(a)])
        out += (out.empty() ? "" : ", ") + std::string(SDL_GetKeyName(key));
    return out;
}

}  // namespace orbiline
