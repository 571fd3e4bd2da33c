// The window's keys of the player's choosing (platform/input/key_bindings.hpp), named and
// numbered as SDL names and numbers them: key codes, SDL's key names.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/key_bindings.hpp"

namespace orbiline {

// SDL's names and key codes.
const KeyNaming& SdlKeyNaming();

class KeyMap : public KeyBindings {
public:
    // Today's keys: the arrows, Z X C, P Pause Escape, M, F11.
    KeyMap() : KeyBindings(SdlKeyNaming()) {}
    static KeyMap FromSettings(const std::vector<std::pair<std::string, std::string>>& lines,
                               std::vector<std::string>* warnings) {
        return KeyMap(KeyBindings::FromSettings(SdlKeyNaming(), lines, warnings));
    }

private:
    explicit KeyMap(KeyBindings b) : KeyBindings(std::move(b)) {}
};

}  // namespace orbiline
