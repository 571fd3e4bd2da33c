// A backend that reaches into the game's sound detector: refused too; the list of sounds
// (sound/sounds.hpp) is all a backend may take.
#include "sound/detect.hpp"
#include "sound/sounds.hpp"
