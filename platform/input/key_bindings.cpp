#include "platform/input/key_bindings.hpp"

#include <algorithm>

#include "game/fileio/printable.hpp"
#include "game/render/display.hpp"

namespace orbiline {

namespace {

constexpr const char* kNames[kActionCount] = {"up",   "down",   "left",  "right", "fire",
                                              "dust", "shield", "pause", "mute",  "fullscreen"};

// The game's own key for each action that reaches it.
constexpr int kGameKeys[kActionCount] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_Z, VK_X, VK_C, 0, 0, 0};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// No keyboard gives a name with a control byte in it (nor text after a NUL, which a C
// string lookup would cut off and bind as the name before it).
bool Typable(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// "Z, Space, Keypad 8": key names separated by commas. False with *bad naming the first
// name the backend does not know.
bool ParseList(const KeyNaming& naming, const std::string& text, std::vector<int32_t>* keys,
               std::string* bad) {
    keys->clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string name =
            Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!name.empty()) {
            const int32_t key = Typable(name) ? naming.fromName(name) : 0;
            if (!key) {
                *bad = name;
                return false;
            }
            if (std::find(keys->begin(), keys->end(), key) == keys->end()) keys->push_back(key);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

const char* ActionName(Action a) { return kNames[static_cast<int>(a)]; }

KeyBindings::KeyBindings(const KeyNaming& naming) : naming_(&naming), keys_(naming.defaults()) {}

KeyBindings KeyBindings::FromSettings(const KeyNaming& naming,
                                      const std::vector<std::pair<std::string, std::string>>& lines,
                                      std::vector<std::string>* warnings) {
    KeyBindings map(naming);
    std::array<bool, kActionCount> chosen{};
    for (const auto& [name, value] : lines) {
        const auto* it = std::find(std::begin(kNames), std::end(kNames), name);
        if (it == std::end(kNames)) {
            warnings->push_back("[keys] " + fileio::Printable(name) +
                                ": no such action (up, down, left, right, fire, dust, shield, "
                                "pause, mute, fullscreen)");
            continue;
        }
        const int a = static_cast<int>(it - std::begin(kNames));
        std::vector<int32_t> keys;
        std::string bad;
        if (!ParseList(naming, value, &keys, &bad)) {
            warnings->push_back("[keys] " + name + ": no key is called \"" + fileio::Printable(bad) + "\"; " +
                                name + " keeps its default keys");
        } else if (keys.empty()) {
            warnings->push_back("[keys] " + name + ": no keys given; " + name + " keeps its default keys");
        } else {
            map.keys_[a] = std::move(keys);
            chosen[a] = true;
        }
    }
    // A key held by two actions: every chosen action holding it goes back to its defaults,
    // until no key is shared (defaults never share one, so this ends).
    const ActionKeys defaults = naming.defaults();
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
                        warnings->push_back("[keys] " + std::string(kNames[c]) + ": " + naming.nameOf(key) +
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

bool KeyBindings::Is(Action a, int32_t key) const {
    const auto& k = keys_[static_cast<int>(a)];
    return std::find(k.begin(), k.end(), key) != k.end();
}

bool KeyBindings::HeldByGameAction(int32_t key) const {
    for (int a = 0; a < kActionCount; ++a)
        if (static_cast<Action>(a) != Action::Pause && Is(static_cast<Action>(a), key)) return true;
    return false;
}

int KeyBindings::GameKeyOf(int32_t key) const {
    for (int a = 0; a <= static_cast<int>(Action::Shield); ++a)
        if (Is(static_cast<Action>(a), key)) return kGameKeys[a];
    // Any other key is passed on as it is (the backend takes its own keys before this), but
    // a default key whose action moved elsewhere does nothing.
    const int vk = naming_->virtualKeyOf(key);
    return std::find(std::begin(kGameKeys), std::end(kGameKeys), vk) == std::end(kGameKeys) ? vk : 0;
}

std::string KeyBindings::Describe(Action a) const {
    std::string out;
    for (int32_t key : keys_[static_cast<int>(a)]) out += (out.empty() ? "" : ", ") + naming_->nameOf(key);
    return out;
}

}  // namespace orbiline
