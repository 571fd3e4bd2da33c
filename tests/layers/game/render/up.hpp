// Planted for layers.refuses: the render library reaching up into the game.
#pragma once
#include "game/core/form1.hpp"
