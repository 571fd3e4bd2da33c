// Sine and cosine that give the same bits in every build.
#pragma once
#include <cstdint>

namespace orbiline {

// The game's angles are few (tools/gen_trig_table.py lists them); their sines and cosines
// come from a table written from the desktop build's C library, whose results every demo's
// trace pins. Any other angle goes to this build's C library and is counted.
double GameSin(double x);
double GameCos(double x);

// How many angles were not in the table since the process started (none in play).
uint64_t TrigMisses();

// The table itself, for the tests: {angle, sin, cos} by increasing angle.
struct TrigEntry {
    double x, sin, cos;
};
const TrigEntry* TrigTable(int* count);

}  // namespace orbiline
