// The boss's three bullet patterns and the bullets' flight and hits on the ship.
#include <limits>

#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

namespace {

// VY * (dx / dy), quotient first. In play dy is at least 8. SAFETY(aim-finite): a degenerate aim (dy 0 or a
// result beyond int32) is kept finite instead of converting an infinity.
int32_t AimedVX(int32_t vy, int32_t dx, int32_t dy) {
    if (dy == 0) return 0;
    double v = vy * (static_cast<double>(dx) / dy);
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (!(v >= lo)) v = lo;
    if (!(v <= hi)) v = hi;
    return RoundEven(v);
}

}  // namespace

void Form1::BOSSTAMASET() {
    const BOSSDATA& b = gs.BOSS;
    if (!b.FLAG || b.BOMB || gs.BOSSMODE != 1) return;

    const int32_t top = b.Y + 64;
    const int32_t left = b.X, right = b.X + 48, centre = b.X + 24;
    auto put = [&](int slot, int32_t x, int32_t vx, int32_t vy) {
        SHOTDATA& s = gs.BOSSTAMA[slot];
        s.FLAG = true;
        s.X = x;
        s.Y = top;
        s.VX = vx;
        s.VY = vy;
    };

    switch (b.PATTERN) {
        case 0:  // three-way spread
            if (gs.BOSSWAIT0 != 0) return;
            for (int i = 0; i <= 99; i += 3) {
                if (gs.BOSSTAMA[i].FLAG) continue;
                put(i, left, RoundEven(-1.5), 4);
                put(i + 1, right, RoundEven(1.5), 4);
                put(i + 2, centre, 0, 4);
                return;
            }
            return;
        case 1:  // fan of sixteen; i+5 and i+10 are written twice, the later write stands
            if (gs.BOSSWAIT1 != 0) return;
            for (int i = 101; i <= 197; i += 6) {
                if (gs.BOSSTAMA[i].FLAG) continue;
                for (int k = 0; k <= 5; ++k) {
                    put(i + k, left, RoundEven(-1.5), 4 + k);
                    put(i + k + 5, right, RoundEven(1.5), 4 + k);
                    put(i + k + 10, centre, 0, 4 + k);
                }
                return;
            }
            return;
        case 2:  // three aimed at the ship
            if (gs.BOSSWAIT2 != 0) return;
            // A start whose group would run past the last slot (300) is not used.
            for (int i = 201; i + 2 < BOSSTAMA_SLOTS; i += 3) {
                if (gs.BOSSTAMA[i].FLAG) continue;
                put(i, left, 0, 4);
                put(i + 1, right, 0, RoundEven(4.5));
                put(i + 2, centre, 0, 5);
                for (int j = i; j <= i + 2; ++j) {
                    SHOTDATA& s = gs.BOSSTAMA[j];
                    int32_t dx = gs.OWNX + 16 - s.X + 8;
                    int32_t dy = gs.OWNY + 16 - s.Y + 8;
                    s.VX = AimedVX(s.VY, dx, dy);
                }
                return;
            }
            return;
        default: return;
    }
}

void Form1::BOSSTAMADRAW() {
    for (int i = 0; i <= 300; ++i) {
        SHOTDATA& s = gs.BOSSTAMA[i];
        if (s.FLAG) {
            DrawSprite(Spr::GLENTRASPR2, s.X, s.Y);
            s.Y += s.VY;
            s.X += s.VX;
        }
        // Tested on the moved position, which is drawn only next frame. KEPT(ship-hit-boxes):
        // the box and the lives handling differ from the enemy shots' test.
        if (gs.OWNFLAG && s.FLAG && gs.OWNX - 9 < s.X && s.X < gs.OWNX + 25 && gs.OWNY - 8 < s.Y &&
            s.Y < gs.OWNY + 26 && !gs.MUTEKI) {
            s.FLAG = false;  // the shield takes the bullet too
            if (!gs.SHIELD) {
                gs.MUTEKI = true;
                gs.LIFE -= 1;
                if (gs.LIFE <= -1) gs.LIFE = 0;
                if (gs.LIFE == 0) {
                    gs.OWNBOMBFLAG = true;
                    gs.OWNFLAG = false;
                    gs.OWNBOMBCOUNT = 0;
                }
            }
        }
        if (s.Y >= ScaleHeight()) s.FLAG = false;
    }
}

}  // namespace orbiline
