// Enemy spawning: one enemy per 36-frame cycle, on a random flight pattern.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

void Form1::ENESET() {
    random.Randomize();  // every call, spawning or not
    if (gs.SPAWNCOUNT != 0) return;
    // Slot 0 is never filled; an exploding slot is still busy.
    for (int i = 1; i <= 20; ++i) {
        ENEDATA& e = gs.ENE[i];
        if (e.FLAG || e.BOMB) continue;
        e.KIND = IntPart(8 * random.Rnd());
        e.HP = 2;
        e.COUNT = 0;
        e.BOMBCOUNT = 0;
        // Only one coordinate is set; ENEDRAW computes the other before the enemy is seen.
        switch (e.KIND) {
            case 0:
            case 2: e.X = 0; break;
            case 1:
            case 3: e.X = RoundEven(FieldWidth() - 32); break;
            default: e.Y = 0; break;
        }
        e.FLAG = true;
        return;
    }
}

}  // namespace orbiline
