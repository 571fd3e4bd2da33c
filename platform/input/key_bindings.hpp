// The keys of the player's choosing: each action a list of key names, read from the [keys]
// section of settings.ini. A key given to two actions, an unknown name or an empty list
// leaves that action on its default keys, with one line of warning for it. The rules are
// the same for the window and the page; each names and numbers its keys its own way
// (KeyNaming): SDL's key codes in the window, the page's key table in the browser.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbiline {

enum class Action : uint8_t { Up, Down, Left, Right, Fire, Dust, Shield, Pause, Mute, Fullscreen };
constexpr int kActionCount = static_cast<int>(Action::Fullscreen) + 1;

// The action's name in settings.ini ("fire").
const char* ActionName(Action a);

using ActionKeys = std::array<std::vector<int32_t>, kActionCount>;

// How a backend names its keys. Key numbers are never 0.
struct KeyNaming {
    int32_t (*fromName)(const std::string& name);  // 0: no key is called that
    std::string (*nameOf)(int32_t key);            // as settings.ini writes it
    int (*virtualKeyOf)(int32_t key);              // what the game gets for it when no action holds it
    ActionKeys (*defaults)();                      // the arrows, Z X C, P Pause Escape, M, F11
};

class KeyBindings {
public:
    explicit KeyBindings(const KeyNaming& naming);
    // From the [keys] lines, as (name, value) pairs in file order. Unknown action names and
    // bad lists are reported in *warnings (one line each) and change nothing.
    static KeyBindings FromSettings(const KeyNaming& naming,
                                    const std::vector<std::pair<std::string, std::string>>& lines,
                                    std::vector<std::string>* warnings);

    const std::vector<int32_t>& Keys(Action a) const { return keys_[static_cast<int>(a)]; }
    bool Is(Action a, int32_t key) const;
    // Whether the key is given to an action other than pause (which the title does not use).
    bool HeldByGameAction(int32_t key) const;
    // The virtual-key code the game gets for a key: the game action's own code for a key of
    // up..shield, 0 for the default keys of an action moved elsewhere, else the plain
    // mapping (the backend handles its own keys before this).
    int GameKeyOf(int32_t key) const;
    // The names of an action's keys as settings.ini writes them ("P, Pause, Escape").
    std::string Describe(Action a) const;

private:
    const KeyNaming* naming_;
    ActionKeys keys_;
};

}  // namespace orbiline
