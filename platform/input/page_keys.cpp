/*
 * A fixed table gives each page key its settings name, its browser code and its fallback virtual
 * key. A key's number is its table position counted from 1, which leaves 0 free to mean no key.
 * Name lookups scan the table without regard to case. The KeyNaming built from these functions
 * feeds KeyBindings, and PageKeyScript turns finished bindings back into one line per table entry.
 */
#include "platform/input/page_keys.hpp"

#include <cctype>
#include <iterator>

#include "game/render/display.hpp"

namespace orbiline {

namespace {

// clang-format off
constexpr PageKey kKeys[] = {
    {"A", "KeyA", 'A'}, {"B", "KeyB", 'B'}, {"C", "KeyC", 'C'}, {"D", "KeyD", 'D'}, {"E", "KeyE", 'E'},
    {"F", "KeyF", 'F'}, {"G", "KeyG", 'G'}, {"H", "KeyH", 'H'}, {"I", "KeyI", 'I'}, {"J", "KeyJ", 'J'},
    {"K", "KeyK", 'K'}, {"L", "KeyL", 'L'}, {"M", "KeyM", 'M'}, {"N", "KeyN", 'N'}, {"O", "KeyO", 'O'},
    {"P", "KeyP", 'P'}, {"Q", "KeyQ", 'Q'}, {"R", "KeyR", 'R'}, {"S", "KeyS", 'S'}, {"T", "KeyT", 'T'},
    {"U", "KeyU", 'U'}, {"V", "KeyV", 'V'}, {"W", "KeyW", 'W'}, {"X", "KeyX", 'X'}, {"Y", "KeyY", 'Y'},
    {"Z", "KeyZ", 'Z'},
    {"0", "Digit0", '0'}, {"1", "Digit1", '1'}, {"2", "Digit2", '2'}, {"3", "Digit3", '3'}, {"4", "Digit4", '4'},
    {"5", "Digit5", '5'}, {"6", "Digit6", '6'}, {"7", "Digit7", '7'}, {"8", "Digit8", '8'}, {"9", "Digit9", '9'},
    {"Up", "ArrowUp", VK_UP}, {"Down", "ArrowDown", VK_DOWN}, {"Left", "ArrowLeft", VK_LEFT},
    {"Right", "ArrowRight", VK_RIGHT},
    {"Space", "Space", 32}, {"Return", "Enter", 13}, {"Escape", "Escape", 27}, {"Backspace", "Backspace", 0},
    {"Tab", "Tab", 0},
    {"Left Shift", "ShiftLeft", 16}, {"Right Shift", "ShiftRight", 16}, {"Left Ctrl", "ControlLeft", 17},
    {"Right Ctrl", "ControlRight", 17}, {"Left Alt", "AltLeft", 0}, {"Right Alt", "AltRight", 0},
    {"Left GUI", "MetaLeft", 0}, {"Right GUI", "MetaRight", 0}, {"Application", "ContextMenu", 0},
    {"CapsLock", "CapsLock", 0},
    {"F1", "F1", 0}, {"F2", "F2", 0}, {"F3", "F3", 0}, {"F4", "F4", 0}, {"F5", "F5", 0}, {"F6", "F6", 0},
    {"F7", "F7", 0}, {"F8", "F8", 0}, {"F9", "F9", 0}, {"F10", "F10", 0}, {"F11", "F11", 0}, {"F12", "F12", 0},
    {"F13", "F13", 0}, {"F14", "F14", 0}, {"F15", "F15", 0}, {"F16", "F16", 0}, {"F17", "F17", 0},
    {"F18", "F18", 0}, {"F19", "F19", 0}, {"F20", "F20", 0}, {"F21", "F21", 0}, {"F22", "F22", 0},
    {"F23", "F23", 0}, {"F24", "F24", 0},
    {"PrintScreen", "PrintScreen", 0}, {"ScrollLock", "ScrollLock", 0}, {"Pause", "Pause", 0},
    {"Insert", "Insert", 0}, {"Delete", "Delete", 0}, {"Home", "Home", 0}, {"End", "End", 0},
    {"PageUp", "PageUp", 0}, {"PageDown", "PageDown", 0}, {"Numlock", "NumLock", 0},
    {"Keypad 0", "Numpad0", 0}, {"Keypad 1", "Numpad1", 0}, {"Keypad 2", "Numpad2", 0}, {"Keypad 3", "Numpad3", 0},
    {"Keypad 4", "Numpad4", 0}, {"Keypad 5", "Numpad5", 0}, {"Keypad 6", "Numpad6", 0}, {"Keypad 7", "Numpad7", 0},
    {"Keypad 8", "Numpad8", 0}, {"Keypad 9", "Numpad9", 0}, {"Keypad .", "NumpadDecimal", 0},
    {"Keypad /", "NumpadDivide", 0}, {"Keypad *", "NumpadMultiply", 0}, {"Keypad -", "NumpadSubtract", 0},
    {"Keypad +", "NumpadAdd", 0}, {"Keypad Enter", "NumpadEnter", 0}, {"Keypad =", "NumpadEqual", 0},
    {"Keypad ,", "NumpadComma", 0}, {"Keypad (", "NumpadParenLeft", 0}, {"Keypad )", "NumpadParenRight", 0},
    // The punctuation SDL names by its character, where it sits on a US keyboard.
    {"-", "Minus", 0}, {"=", "Equal", 0}, {"[", "BracketLeft", 0}, {"]", "BracketRight", 0},
    {"\\", "Backslash", 0}, {";", "Semicolon", 0}, {"'", "Quote", 0}, {"`", "Backquote", 0},
    {",", "Comma", 0}, {".", "Period", 0}, {"/", "Slash", 0},
};
// clang-format on
constexpr int kCount = static_cast<int>(std::size(kKeys));

// The comparison ignores case but must match in length, since both strings have to end together:
// "keypad 8" matches "Keypad 8" but "Keypad" does not.
bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// Numbers outside 1..kCount, including 0, give an empty name here and 0 from VirtualKeyOf.
std::string NameOf(int32_t key) { return key >= 1 && key <= kCount ? kKeys[key - 1].name : ""; }
int VirtualKeyOf(int32_t key) { return key >= 1 && key <= kCount ? kKeys[key - 1].vk : 0; }

// The rows follow the Action order from up to fullscreen, and only pause has three keys. Every
// name used here is in the table, so no default is 0.
ActionKeys Defaults() {
    const auto k = PageKeyNumber;
    return {{{k("Up")},
             {k("Down")},
             {k("Left")},
             {k("Right")},
             {k("Z")},
             {k("X")},
             {k("C")},
             {k("P"), k("Pause"), k("Escape")},
             {k("M")},
             {k("F11")}}};
}

}  // namespace

const PageKey* PageKeys() { return kKeys; }
int PageKeyCount() { return kCount; }

// The scan is linear and the first matching entry wins, with its index plus one as the number, so
// "z" gives 26.
int32_t PageKeyNumber(const std::string& name) {
    for (int i = 0; i < kCount; ++i)
        if (SameName(name, kKeys[i].name)) return i + 1;
    return 0;
}

// The naming is built on the first call. The returned reference stays valid afterward, which
// matters because KeyBindings keeps a pointer to it.
const KeyNaming& PageKeyNaming() {
    static const KeyNaming naming{PageKeyNumber, NameOf, VirtualKeyOf, Defaults};
    return naming;
}

std::string PageKeyScript(const KeyBindings& keys, bool watching) {
    const int32_t escape = PageKeyNumber("Escape"), f11 = PageKeyNumber("F11");
    std::string out;
    // Every table entry gets a line, flagged or not, so the output always has kCount lines.
    for (int32_t key = 1; key <= kCount; ++key) {
        std::string flags;
        // The branches are ordered. A mute key is "m" even while watching and is never also "g".
        // With the default keys, Z gives "KeyZ 26 g", while Escape, a pause key, gives "Escape 43
        // -".
        if (keys.Is(Action::Mute, key)) {
            flags = "m";
        } else if (watching) {
            // While watching, only the fixed P and Pause keys are taken for the game, whatever the
            // bindings say.
            if (key == PageKeyNumber("P") || key == PageKeyNumber("Pause")) flags = "g";
        } else if (keys.Is(Action::Fullscreen, key)) {
            // F11 bound to fullscreen falls into this branch and stays "-", so it is never also
            // checked as a game key.
            if (key != f11) flags = "f";
        } else if (keys.HeldByGameAction(key) || (keys.Is(Action::Pause, key) && key != escape)) {
            flags = "g";
        }
        out += std::string(kKeys[key - 1].code) + " " + std::to_string(key) + " " +
               (flags.empty() ? "-" : flags) + "\n";
    }
    return out;
}

}  // namespace orbiline
