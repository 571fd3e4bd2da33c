// The player's explosion and the game-over sequence that ends the program.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

void Form1::OWNBOMB() {
    if (gs.OWNBOMBFLAG) {
        // Five frames, each on a FLIP = 0 frame, played twice.
        if (gs.FLIP == 0) {
            DrawSprite(BombFrame(gs.OWNBOMBCOUNT), gs.OWNX, gs.OWNY);
            gs.OWNBOMBCOUNT += 1;
            if (gs.OWNBOMBCOUNT == 5) {
                gs.OWNBOMBCOUNT = 0;
                gs.OWNBOMBLOOP += 1;
            }
        }
        if (gs.OWNBOMBLOOP == 2) {
            gs.OWNBOMBFLAG = false;
            gs.GAMEOVERFLAG = true;
        }
    }

    if (!gs.GAMEOVERFLAG) return;
    gs.GAMEOVERCOUNT += 1;
    switch (gs.GAMEOVERCOUNT) {
        case 10: ShowCaption(Label7, 10, 30, "ＧＡＭＥ"); break;
        case 30: ShowCaption(Label8, 70, 59, "ＯＶＥＲ"); break;
        case 50: ShowCaption(Label12, 10, 138, "SCORE :" + FormatPlain(gs.SCORE)); break;
        case 70: SaveAndEnd();
        default: break;
    }
}

}  // namespace orbiline
