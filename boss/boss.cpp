// Placeholder bodies until the boss procedures land.
#include "shell/form1.hpp"

namespace orbiline {
void Form1::BOSSSET() {}
void Form1::BOSSDRAW() {}
void Form1::BOSSTAMASET() {}
void Form1::BOSSTAMADRAW() {}
void Form1::BOSSBOMB() {}
void Form1::CLEAR() {}
}  // namespace orbiline
