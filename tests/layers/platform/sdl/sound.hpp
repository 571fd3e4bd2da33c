// A backend that reaches into the game's sound detector: refused too; the list of sounds
// (game/sound/sounds.hpp) is all a backend may take.
#include "game/sound/detect.hpp"
#include "game/sound/sounds.hpp"
