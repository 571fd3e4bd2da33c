// Enemy flight: one coordinate steps, the other is computed from it afresh each frame.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"
#include "game/core/trig.hpp"

namespace orbiline {

namespace {

// Angles are "degrees" times 3 / 180, not times pi / 180.
double SinOf(double a, int32_t y) { return GameSin(((a * y) * 3) / 180); }

// The test compares COUNT after the increment, so age 1 fires on the enemy's first drawn frame.
// KIND 6, 7 and any other value take the default ages.
bool IsFireAge(int32_t kind, int32_t count) {
    switch (kind) {
        case 0:
        case 1: return count == 1 || count == 40 || count == 75;
        case 2:
        case 3: return count == 1 || count == 48 || count == 72 || count == 100;
        case 4:
        case 5:
            return count == 1 || count == 20 || count == 52 || count == 84 || count == 116 || count == 148;
        default: return count == 1 || count == 40 || count == 85 || count == 130;
    }
}

}  // namespace

// ENEDRAW covers only slots 1 to 20. Each live enemy is moved, drawn, aged, possibly fires, and is
// retired once below the field.
void Form1::ENEDRAW() {
    const double W = FieldWidth();
    const double H = FieldHeight();
    for (int i = 1; i <= 20; ++i) {
        ENEDATA& e = gs.ENE[i];
        if (!e.FLAG) continue;

        // Evaluated in the written order; every store rounds half to even.
        switch (e.KIND) {
            case 0: {
                // X is an integer, so X + 1.3 always rounds to X + 1. The step is one pixel, as
                // for kind 1's X - 1.3. Y is a parabola with its vertex at X = W/4: d = 20 gives
                // 400/40 = 10, and d = 10 gives 2.5, which rounds to 2.
                e.X = RoundEven(e.X + 1.3);
                double d = e.X - W / 4;
                e.Y = RoundEven((1.0 / 40) * (d * d));
                break;
            }
            case 1: {
                e.X = RoundEven(e.X - 1.3);
                // Mirrored parabola, with its vertex at X = 3W/4 - 32 where Y is 0.
                double d = e.X - W * 3 / 4 + 32;
                e.Y = RoundEven((1.0 / 40) * (d * d));
                break;
            }
            case 2:
                e.X = e.X + 1;
                // Diagonal from the top-left: Y = X·H/W, reaching H as X reaches W.
                e.Y = RoundEven((H / W) * e.X);
                break;
            case 3:
                e.X = e.X - 1;
                // Spawned at X = W - 32, where Y works out to 0. Y reaches H - 32 at X = 0, so the
                // enemy leaves only after X has gone negative far enough for Y to pass H.
                e.Y = RoundEven(-1 * ((H - 32) / (W - 32)) * e.X + H - 32);
                break;
            case 4:
                e.Y = e.Y + 1;
                // Weaves about W/3 - 16 with that amplitude. The angle grows 6.25 × 3 / 180 =
                // 0.09375 per row; kind 5 uses 6 × 3 / 180 = 0.1 about 2W/3 - 16.
                e.X = RoundEven((W / 3 - 16) * SinOf(360.0 / 64, e.Y) + (W / 3 - 16));
                break;
            case 5:
                e.Y = e.Y + 1;
                e.X = RoundEven(-1 * (W / 3 - 16) * SinOf(360.0 / 60, e.Y) + (W * 2 / 3 - 16));
                break;
            case 6:
                // Y + 0.6 always rounds to Y + 1, so kind 6 falls one row per frame like kind 7.
                // Both turn 2 × 3 / 180 = 1/30 per row.
                e.Y = RoundEven(e.Y + 0.6);
                e.X = RoundEven(-1 * (W / 3 - 16) * SinOf(360.0 / 180, e.Y) + (W / 3 - 16));
                break;
            case 7:
                e.Y = e.Y + 1;
                e.X = RoundEven(-1 * (W / 3 - 16) * SinOf(360.0 / 180, e.Y) + (W * 2 / 3 - 16));
                break;
            default: break;
        }

        // Kinds 6 and 7 fall to the default and keep one unanimated sprite.
        Spr sprite;
        switch (e.KIND) {
            case 0:
            case 1: sprite = gs.FLIP == 0 ? Spr::ENESPR2 : Spr::ENESPR3; break;
            case 2:
            case 3: sprite = Spr::ENESPR1; break;
            case 4:
            case 5: sprite = gs.FLIP == 0 ? Spr::ENESPR4 : Spr::ENESPR5; break;
            default: sprite = Spr::ENESPR2; break;
        }
        DrawSprite(sprite, e.X, e.Y);

        // Age counts from the spawn's 0, so the first volley leaves from the enemy's first
        // computed position.
        e.COUNT += 1;
        if (IsFireAge(e.KIND, e.COUNT)) ENESHOTSET(e.X, e.Y);

        // Drawn, aged and fired in its last frame; the next spawn resets the rest.
        if (e.Y > H) e.FLAG = false;
    }
}

}  // namespace orbiline
