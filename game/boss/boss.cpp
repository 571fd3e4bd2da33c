// The boss: entry, the sweep along the top edge, damage from normal shots, destruction.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

void Form1::BOSSSET() {
    if (gs.BOSSMODE != 1) return;
    BOSSDATA& b = gs.BOSS;
    if (b.FLAG || b.BOMB || b.CLEARFLAG) return;  // enters once per run
    b.FLAG = true;
    b.VX = 2;
    b.VY = 0;
    b.X = 0;
    b.Y = 0;
    b.PATTERN = 0;
    gs.ENERGY = RoundEven(gs.ENERGY + 540.0 / 4);  // a quarter of the maximum
    if (gs.ENERGY > 540) gs.ENERGY = 540;
}

void Form1::BOSSDRAW() {
    BOSSDATA& b = gs.BOSS;
    if (gs.BOSSMODE == 1) {
        if (b.FLAG) {
            DrawSprite(gs.FLIP == 0 ? Spr::BOSSSPR1 : Spr::BOSSSPR2, b.X, b.Y);
            b.X += b.VX;
            b.Y += b.VY;
            // Turn on the moved position; each pass brings the next bullet pattern.
            if (b.X >= FieldWidth() - 64 || b.X <= 0) {
                b.VX = -b.VX;
                b.PATTERN += 1;
                gs.BOSSWAIT0 = 0;
                gs.BOSSWAIT1 = 0;
                gs.BOSSWAIT2 = 0;
                if (b.PATTERN >= 3) b.PATTERN = 0;
            }
        }

        if (b.FLAG && !b.BOMB) {
            // No test against the boss's top edge: a shot still above it strikes too.
            for (int i = 0; i <= 10; ++i) {
                OWNTAMADATA& t = gs.OWNTAMA[i];
                if (!(t.X < b.X + 64 && t.X + 16 > b.X && t.Y < b.Y + 64 && t.FLAG)) continue;
                t.FLAG = false;
                b.DAMAGE = true;
                b.HP -= 1;
                if (b.HP <= 0) {
                    for (int j = 0; j <= 300; ++j) gs.BOSSTAMA[j].FLAG = false;
                    b.BOMB = true;
                    b.FLAG = false;
                    return;  // later shots fly on; no bullets this frame
                }
                gs.DAMAGECOUNT = 0;
            }
        }

        if (b.DAMAGE) {
            if (gs.FLIP == 0) {
                if (gs.FLASHFLIP == 0) {
                    DrawSprite(Spr::BOSSFLASHSPR1, b.X, b.Y);
                    gs.FLASHFLIP = 1;
                } else {
                    DrawSprite(Spr::BOSSFLASHSPR2, b.X, b.Y);
                    gs.FLASHFLIP = 0;
                }
            } else {
                DrawSprite(Spr::BOSSSPR1, b.X, b.Y);
            }
        }
    }

    BOSSTAMASET();
    BOSSTAMADRAW();
}

}  // namespace orbiline
