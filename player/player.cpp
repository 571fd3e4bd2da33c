// Placeholder bodies until the player procedures land.
#include "shell/form1.hpp"

namespace orbiline {
void Form1::OWNMOVE() {}
void Form1::OWNTAMASET() {}
void Form1::OWNSHOT() {}
void Form1::DUSTSHOTSET() {}
void Form1::DUSTSHOTDRAW() {}
}  // namespace orbiline
