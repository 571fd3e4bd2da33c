// Enemy volleys: three shots from one point, straight down and to either side.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

void Form1::ENESHOTSET(int32_t sX, int32_t sY) {
    // KEPT(volley-overlap): triples overlap (i, i+1, i+2 for even i); only slot i is checked, so a volley
    // overwrites whatever its other two slots hold.
    for (int i = 0; i <= 28; i += 2) {
        if (gs.ENESHOT[i].FLAG) continue;
        for (int k = i; k <= i + 2; ++k) {
            gs.ENESHOT[k].FLAG = true;
            gs.ENESHOT[k].X = sX + 8;
            gs.ENESHOT[k].Y = sY + 32;
            gs.ENESHOT[k].VY = 4;
        }
        gs.ENESHOT[i].VX = 0;
        gs.ENESHOT[i + 1].VX = RoundEven(2.5);   // 2
        gs.ENESHOT[i + 2].VX = RoundEven(-2.5);  // -2
        return;
    }
}

void Form1::ENESHOTDRAW() {
    const double W = FieldWidth();
    const double H = FieldHeight();
    for (int i = 0; i <= 30; ++i) {
        SHOTDATA& s = gs.ENESHOT[i];
        if (!s.FLAG) continue;
        DrawSprite(Spr::ENESHOTSPR, s.X, s.Y);  // before the move: every shot is seen once
        s.X += s.VX;
        s.Y += s.VY;
        // No left or top test: a shot drifting off the left flies on until the bottom.
        if (s.Y > H || s.X > W) s.FLAG = false;
    }
}

}  // namespace orbiline
