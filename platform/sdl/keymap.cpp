/*
 * Supplies SDL's key names and codes to the key bindings: one table of four functions (name to
 * code, code to name, the display's virtual key lookup and the default keys).
 */
#include "platform/sdl/keymap.hpp"

#include <SDL.h>

#include "platform/sdl/sdl_display.hpp"

namespace orbiline {

namespace {

ActionKeys Defaults() {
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

// SDL answers SDLK_UNKNOWN for a name it does not know.
int32_t FromName(const std::string& name) { return SDL_GetKeyFromName(name.c_str()); }
std::string NameOf(int32_t key) { return SDL_GetKeyName(key); }

}  // namespace

const KeyNaming& SdlKeyNaming() {
    // Built once, on the first call; every call returns the same table.
    static const KeyNaming naming{FromName, NameOf, SdlDisplay::VirtualKeyOf, Defaults};
    return naming;
}

}  // namespace orbiline
