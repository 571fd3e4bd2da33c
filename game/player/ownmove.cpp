// The player ship: movement, fire requests, drawing, shield and enemy-shot hits.
#include "game/core/form1.hpp"

namespace orbiline {

void Form1::OWNMOVE() {
    if (!gs.OWNFLAG) return;

    // KEPT(ship-bounds): each bound sees the position left by the step before it, so opposite keys
    // held together still move the ship at the lower and right edges.
    if (gs.DOWNKEY && FieldHeight() > gs.OWNY + 24) gs.OWNY += 6;
    if (gs.UPKEY && gs.OWNY >= 50) gs.OWNY -= 6;
    if (gs.RIGHTKEY && FieldWidth() > gs.OWNX + 25) gs.OWNX += 5;
    if (gs.LEFTKEY && gs.OWNX >= -10) gs.OWNX -= 5;

    if (gs.ZKEY) OWNTAMASET();
    // Only the first frame of an X press may ask; a refused request uses it up.
    if (gs.XKEY && gs.XREADY && gs.ENERGY >= 135) DUSTSHOTSET();
    gs.XREADY = !gs.XKEY;

    DrawSprite(Spr::OWNSPR, gs.OWNX, gs.OWNY);

    if (gs.SHIELD) {
        if (gs.FLIP == 0) {
            DrawSprite(Spr::SHIELDSPR1, gs.OWNX, gs.OWNY);
            // The last payment comes after the off test: energy may end at -1..-3.
            if (gs.ENERGY <= 2) gs.SHIELD = false;
            gs.ENERGY -= 3;
        } else {
            DrawSprite(Spr::SHIELDSPR2, gs.OWNX, gs.OWNY);
        }
    }

    // KEPT(ship-hit-boxes): this box and the lives handling differ from the boss bullets' test.
    for (int i = 0; i <= 30; ++i) {
        SHOTDATA& s = gs.ENESHOT[i];
        if (s.FLAG && gs.OWNX - 7 < s.X && s.X < gs.OWNX + 23 && gs.OWNY - 8 < s.Y && s.Y < gs.OWNY + 24 &&
            !gs.MUTEKI) {
            s.FLAG = false;  // the shield swallows the shot too
            if (!gs.SHIELD) {
                gs.MUTEKI = true;
                gs.LIFE -= 1;
                if (gs.LIFE == 0 || gs.LIFE == -1) {
                    gs.OWNBOMBFLAG = true;
                    gs.OWNFLAG = false;
                    gs.OWNBOMBCOUNT = 0;
                }
            }
        }
    }

    if (gs.MUTEKI) DrawSprite(gs.FLIP == 0 ? Spr::OWNSPR : Spr::OWNMUTEKISPR, gs.OWNX, gs.OWNY);

    if (gs.LIFE <= 0) gs.LIFE = 0;
}

}  // namespace orbiline
