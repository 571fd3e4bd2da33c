// Placeholder until the player explosion and game over land.
#include "shell/form1.hpp"

namespace orbiline {
void Form1::OWNBOMB() {}
}  // namespace orbiline
