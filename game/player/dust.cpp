// The dust shot: one slow projectile that starts a chain reaction.
#include "game/core/form1.hpp"

namespace orbiline {

void Form1::DUSTSHOTSET() {
    if (gs.DUST.FLAG) return;
    // Not while any particle ring is running.
    for (int i = 0; i <= 120; i += 12)
        if (gs.GLENTRA[i].FLAG) return;
    gs.DUST.X = gs.OWNX + 8;
    gs.DUST.Y = gs.OWNY - 14;
    gs.DUST.VX = 0;
    gs.DUST.VY = -7;
    gs.DUST.FLAG = true;
    gs.RENSA = 0;
    gs.ENERGY -= 135;
}

void Form1::DUSTSHOTDRAW() {
    DUSTDATA& d = gs.DUST;
    if (!d.FLAG) return;
    d.X += d.VX;
    d.Y += d.VY;
    // KEPT(dust-anime): ANIME is never reset, so a new shot continues the previous one's alternation.
    if (d.ANIME == 0) {
        DrawSprite(Spr::DUSTSPR1, d.X, d.Y);
        d.ANIME = 1;
    } else {
        DrawSprite(Spr::DUSTSPR2, d.X, d.Y);
        d.ANIME = 0;
    }
    HITHIT(d.X, d.Y, 2);
    if (d.HIT) {
        d.FLAG = false;
        d.HIT = false;
    }
    if (d.Y + 24 <= 0) d.FLAG = false;
}

}  // namespace orbiline
