// The ship's normal shots: launch with a five-call cooldown, flight, hits.
#include "game/core/form1.hpp"

namespace orbiline {

void Form1::OWNTAMASET() {
    if (gs.TAMAWAIT != 4) {
        gs.TAMAWAIT += 1;
        return;
    }
    // Slot 0 is never used for launching.
    for (int i = 1; i <= 10; ++i) {
        OWNTAMADATA& t = gs.OWNTAMA[i];
        if (!t.FLAG) {
            t.X = gs.OWNX + 8;
            t.Y = gs.OWNY - 14;
            t.VX = 0;
            t.VY = -11;
            t.FLAG = true;
            gs.TAMAWAIT = 0;
            return;
        }
    }
    // No free slot: stay ready, so the first freed slot fires at once.
}

void Form1::OWNSHOT() {
    for (int i = 1; i <= 10; ++i) {
        OWNTAMADATA& t = gs.OWNTAMA[i];
        if (!t.FLAG) continue;
        t.X += t.VX;
        t.Y += t.VY;
        DrawSprite(Spr::TAMASPR, t.X, t.Y);  // drawn also in the frame it strikes
        HITHIT(t.X, t.Y, 1);
        if (gs.TAMAHIT) {
            t.FLAG = false;
            gs.TAMAHIT = false;
        }
        if (t.Y + 24 <= 0) t.FLAG = false;
    }
}

}  // namespace orbiline
