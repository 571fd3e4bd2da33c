// The keys of the player's choosing: each action a list of SDL key names, read from the
// [keys] section of settings.ini. A key given to two actions, an unknown name or an empty
// list leaves that action on its default keys, with one line of warning for it.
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

class KeyMap {
public:
    // Today's keys: the arrows, Z X C, P Pause Escape, M, F11.
    KeyMap();
    // From the [keys] lines, as (name, value) pairs in file order. Unknown action names and
    // bad lists are reported in *warnings (one line each) and change nothing.
    static KeyMap FromSettings(const std::vector<std::pair<std::string, std::string>>& lines,
                               std::vector<std::string>* warnings);

    const std::vector<int32_t>& Keys(Action a) const { return keys_[static_cast<int>(a)]; }
    bool Is(Action a, int32_t sym) const;
    // Whether the key is given to an action other than pause (which the title does not use).
    bool HeldByGameAction(int32_t sym) const;
    // The virtual-key code the game gets for an SDL key: the game action's own code for a
    // key of up..shield, 0 for the default keys of an action moved elsewhere, else the plain
    // mapping (SdlDisplay::VirtualKeyOf; the window handles its own keys before this).
    int GameKeyOf(int32_t sym) const;
    // The names of an action's keys as settings.ini writes them ("P, Pause, Escape").
    std::string Describe(Action a) const;

private:
    std::array<std::vector<int32_t>, kActionCount> keys_;
};

}  // namespace orbiline
