// Planted for layers.refuses: the game reaching for SDL.
#pragma once
#include <SDL2/SDL.h>
