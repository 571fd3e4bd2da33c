// Placeholder bodies until the enemy procedures land.
#include "shell/form1.hpp"

namespace orbiline {
void Form1::ENESET() {}
void Form1::ENEDRAW() {}
void Form1::ENESHOTSET(int32_t, int32_t) {}
void Form1::ENESHOTDRAW() {}
void Form1::HITHIT(double, int32_t, int32_t) {}
void Form1::BOMBOM() {}
void Form1::GLENTRASET(int32_t, int32_t) {}
void Form1::GLENTRADRAW() {}
}  // namespace orbiline
