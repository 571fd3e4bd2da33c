// Enemy explosions; the end of a dust or ring kill's explosion passes the chain on.
#include "game/core/form1.hpp"

namespace orbiline {

void Form1::BOMBOM() {
    for (int i = 0; i <= 20; ++i) {
        ENEDATA& e = gs.ENE[i];
        if (!e.BOMB) continue;
        DrawSprite(BombFrame(e.BOMBCOUNT), e.X, e.Y);
        // KEPT(explosion-parity): frames advance on odd frames only: 7 or 8 calls depending on the start
        // parity.
        if (gs.FLIP == 1) e.BOMBCOUNT += 1;
        if (e.BOMBCOUNT == 4) {
            e.BOMB = false;
            if (e.KILLTYPE == 2 || e.KILLTYPE == 3) GLENTRASET(e.X, e.Y);
            e.KILLTYPE = 0;  // also when the ring table was full: the chain stops here
        }
    }
}

}  // namespace orbiline
