// Particle rings: twelve particles widening for 50 frames, each one a projectile.
//
// The table's slots overlap: head h (h = 0, 12, ..., 120) keeps FLAG, COUNT and R;
// slots h+1..h+12 keep the particles' centre in X and Y. Slot h+12 is both particle 12
// of one ring and the head of the next, through different fields.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"
#include "game/core/trig.hpp"

namespace orbiline {

void Form1::GLENTRASET(int32_t DX, int32_t DY) {
    for (int i = 0; i <= 120; i += 12) {
        if (gs.GLENTRA[i].FLAG) continue;
        gs.GLENTRA[i].FLAG = true;
        gs.GLENTRA[i].COUNT = 0;
        gs.GLENTRA[i].R = 0;
        for (int k = 1; k <= 12; ++k) {
            gs.GLENTRA[i + k].X = DX;
            gs.GLENTRA[i + k].Y = DY;
        }
        return;
    }
    // KEPT(ring-dropped): all eleven rings running, the request is dropped.
}

void Form1::GLENTRADRAW() {
    for (int i = 0; i <= 120; i += 12) {
        GLENTRADATA& head = gs.GLENTRA[i];
        if (!head.FLAG) continue;
        head.R += 4;
        head.COUNT += 1;
        if (head.COUNT >= 50) head.FLAG = false;  // still drawn and tested this once
        const int32_t R = head.R;
        for (int k = 1; k <= 12; ++k) {
            // k/2 radians: "degrees" times 3 / 180, so the directions do not close the circle.
            double theta = ((k * 30) * 3) / 180.0;
            double x = gs.GLENTRA[i + k].X + GameCos(theta) * R;
            int32_t y = RoundEven(gs.GLENTRA[i + k].Y + GameSin(theta) * R);
            DrawSprite(gs.FLIP == 1 ? Spr::GLENTRASPR1 : Spr::GLENTRASPR2, RoundEven(x), y);
            HITHIT(x, y, 3);  // x unrounded: the hit box takes it as a real
        }
    }
}

}  // namespace orbiline
