// The page's keys: the key names a player may write in settings.ini's [keys] (SDL's names,
// as the window reads them) and the browser key each means, by its KeyboardEvent.code
// (where the key sits, as on a US keyboard). A key's number in the page is its place in the
// table, from 1. Names the window knows that are not here (media keys, the rarer keypad
// keys, characters that need Shift on a US keyboard) are refused as unknown names.
#pragma once
#include <cstdint>
#include <string>

#include "platform/input/key_bindings.hpp"

namespace orbiline {

struct PageKey {
    const char* name;  // SDL's name for the key ("Left Shift", "Keypad 8", "Z")
    const char* code;  // the browser's KeyboardEvent.code ("ShiftLeft", "Numpad8", "KeyZ")
    int vk;            // what the game gets for it when no action holds it (as in the window)
};

// The whole table, and its size.
const PageKey* PageKeys();
int PageKeyCount();

// The page's key numbers: names compared as SDL compares them (any case).
const KeyNaming& PageKeyNaming();
// A key's number by its name; 0 when the page has no such key.
int32_t PageKeyNumber(const std::string& name);

// What the page's script needs, one line a key: "code number flags", the flags "g" (a key
// the game takes from the browser: a game action's, or a pause key other than Escape),
// "m" (switches the sound), "f" (switches fullscreen; F11 stays the browser's own) or "-".
// `watching`: a demo is watched, the viewer's keys only (P and Pause pause, Esc ends,
// the mute keys).
std::string PageKeyScript(const KeyBindings& keys, bool watching);

}  // namespace orbiline
