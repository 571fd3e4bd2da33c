// The boss's explosion and the stage-clear sequence that ends the program.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

void Form1::BOSSBOMB() {
    BOSSDATA& b = gs.BOSS;
    if (!b.BOMB || b.FLAG || b.CLEARFLAG) return;

    random.Randomize();
    int32_t r[6];
    for (int32_t& v : r) v = IntPart(random.Rnd() * 43) - 10;  // -10..32 around the corner

    DrawSprite(BombFrame(b.BOMBCOUNT1), b.X + r[0], b.Y + r[1]);
    DrawSprite(BombFrame(b.BOMBCOUNT2), b.X + r[3], b.Y + r[2]);
    DrawSprite(BombFrame(b.BOMBCOUNT3), b.X + r[4], b.Y + r[5]);

    // Each sprite cycles frames 0..3 at its own pace: every 2, 3 and 4 frames.
    if (gs.FLIP == 1) {
        b.BOMBCOUNT1 += 1;
        if (b.BOMBCOUNT1 == 4) b.BOMBCOUNT1 = 0;
    }
    if (gs.CYCLE3 == 1) {
        b.BOMBCOUNT2 += 1;
        if (b.BOMBCOUNT2 == 4) b.BOMBCOUNT2 = 0;
    }
    if (gs.CYCLE4 == 1) {
        b.BOMBCOUNT3 += 1;
        if (b.BOMBCOUNT3 == 4) b.BOMBCOUNT3 = 0;
    }

    b.COUNT += 1;
    if (b.COUNT == 70) {
        b.CLEARFLAG = true;
        gs.SCORE += 10000;
    }
}

void Form1::CLEAR() {
    if (!gs.BOSS.CLEARFLAG) return;
    gs.BOSS.COUNT += 1;
    auto showScore = [&] { ShowCaption(Label12, 10, 138, "SCORE :" + FormatPlain(gs.SCORE)); };
    switch (gs.BOSS.COUNT) {
        case 130: ShowCaption(Label7, 10, 30, "ＧＡＭＥ"); break;
        case 160: ShowCaption(Label8, 60, 59, "ＣＬＥＡＲ"); break;
        case 220: showScore(); break;
        case 260:
            ShowCaption(Label13, 5, 168, Words().lifeBonus + FormatPlain(gs.LIFE) + Words().lifeBonusEnd);
            break;
        case 280:
            gs.SCORE += gs.LIFE * 1000;
            showScore();
            break;
        case 340:
            // Also stops the focus keeper, so it cannot pull the focus from the message boxes.
            SaveAndEnd();
        default: break;
    }
}

}  // namespace orbiline
