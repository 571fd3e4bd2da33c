// The one hit test of player projectiles against the enemies, with scoring and the chain.
#include <cmath>

#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

void Form1::HITHIT(double AX, int32_t AY, int32_t shottype) {
    if (hitLog) hitLog->push_back({AX, AY, shottype});

    // Several ring kills at a high count in one call can pass the 32-bit range before
    // the cap below; sums of integers are exact in a double far beyond that.
    double score = gs.SCORE;

    for (int i = 0; i <= 20; ++i) {
        ENEDATA& e = gs.ENE[i];
        // AX may be fractional (ring particles): compare it as a real.
        if (!(e.FLAG && e.Y - 30 < AY && AY < e.Y + 23 && e.X - 14.0 < AX && AX < e.X + 30.0)) continue;
        switch (shottype) {
            case 1:
                e.HP -= 1;
                DrawSprite(Spr::HITSPR, e.X, e.Y);
                if (e.HP <= 0) {
                    e.FLAG = false;
                    e.BOMB = true;
                    e.KILLTYPE = 1;
                    score = score + 30;
                    gs.ENERGY += 12;
                }
                gs.TAMAHIT = true;
                break;
            case 2:
                e.FLAG = false;
                e.BOMB = true;
                gs.DUST.HIT = true;
                e.KILLTYPE = 2;
                gs.RENSA += 1;
                score = score + 20;
                gs.ENERGY += 6;
                break;
            case 3:
                e.FLAG = false;
                e.BOMB = true;
                e.KILLTYPE = 3;
                gs.RENSA += 1;
                gs.ENERGY += 4 * gs.RENSA;
                score = score + 10 * std::ldexp(1.0, gs.RENSA);  // 2^RENSA, exact in every build
                if (gs.RENSA >= 25) gs.RENSA = 24;               // after scoring: the 25th link pays 2^25
                break;
            default: break;
        }
    }

    // Both caps on every call, hit or not; the score cap is 9999990, not 9999999.
    if (score > 9999999)
        gs.SCORE = 9999990;
    else
        gs.SCORE = RoundEven(score);
    if (gs.ENERGY >= 540) gs.ENERGY = 540;
}

}  // namespace orbiline
