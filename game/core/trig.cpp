/*
 * Sines and cosines of the game's angles are looked up by exact match, using a binary search over
 * a compiled-in table sorted by angle. A hit returns the stored value; a miss falls back to the C
 * library and increments a process-wide counter. The tests read the table through TrigTable and
 * the misses through TrigMisses.
 */
#include "game/core/trig.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace orbiline {

namespace {

constexpr TrigEntry kTable[] = {
#include "game/core/trig_table.inc"
};

// Relaxed ordering suffices because the counter is only a tally and orders no other data.
std::atomic<uint64_t> misses{0};

// lower_bound needs kTable ascending by x. The match must be exactly equal, otherwise nullptr is
// returned.
const TrigEntry* Find(double x) {
    const TrigEntry* it = std::lower_bound(std::begin(kTable), std::end(kTable), x,
                                           [](const TrigEntry& e, double v) { return e.x < v; });
    return it != std::end(kTable) && it->x == x ? it : nullptr;
}

}  // namespace

double GameSin(double x) {
    if (const TrigEntry* e = Find(x)) return e->sin;
    misses.fetch_add(1, std::memory_order_relaxed);
    return std::sin(x);
}

double GameCos(double x) {
    if (const TrigEntry* e = Find(x)) return e->cos;
    misses.fetch_add(1, std::memory_order_relaxed);
    return std::cos(x);
}

uint64_t TrigMisses() { return misses.load(std::memory_order_relaxed); }

const TrigEntry* TrigTable(int* count) {
    *count = static_cast<int>(std::size(kTable));
    return kTable;
}

}  // namespace orbiline
