// The two frame loops, the hand-over between them and the frame counters.
#include "game/core/form1.hpp"
#include "game/core/numeric.hpp"

namespace orbiline {

// The loop runs frames about every 30 ms, and DoEvents lets the key handlers run between them. It
// returns only through the hand-over, which endless mode never reaches.
void Form1::Timer1_Timer() {
    for (;;) {
        // With STAGECOUNT rising once per 36 frames, 100 is reached after roughly 3600 stage
        // frames.
        if (gs.STAGECOUNT == 100 && !gs.ENDLESS && gs.OWNFLAG) {
            HandOver();
            return;
        }
        ++frameNumber;
        StageFrame();
        if (observer) observer->OnFrame(false);
        display.DoEvents();
        display.Sleep(30);
    }
}

// COUNTCOUNT runs before ENESET, so ENESET sees the SPAWNCOUNT that was just wrapped to 0. The
// stars are drawn early, so they lie behind the enemies.
void Form1::StageFrame() {
    SYOKYO();
    HAIKEIDRAW();
    OWNSHOT();
    DUSTSHOTDRAW();
    OWNMOVE();
    COUNTCOUNT();
    ENESET();
    ENEDRAW();
    ENESHOTDRAW();
    BOMBOM();
    OWNBOMB();
    GLENTRADRAW();
}

// The stars come after the boss here, so they show in front of it.
void Form1::BossFrame() {
    SYOKYO();
    OWNSHOT();
    DUSTSHOTDRAW();
    OWNMOVE();
    COUNTCOUNT();
    BOSSSET();
    BOSSDRAW();
    BOSSBOMB();
    CLEAR();
    HAIKEIDRAW();
    BOMBOM();
    OWNBOMB();
    GLENTRADRAW();
}

// Enemies and their shots are cleared, but running explosions (ENE BOMB) and rings are not. The
// observer hears of the hand-over only after the two-second pause.
void Form1::HandOver() {
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(true);
    gs.STAGECOUNT = 0;
    gs.BOSSMODE = 1;
    gs.BOSS.BOMB = false;
    gs.BOSS.CLEARFLAG = false;
    gs.BOSS.HP = 100;
    gs.OWNY = RoundEven(FieldHeight() - 32);
    gs.OWNX = RoundEven(FieldWidth() / 2 - 16);
    for (int i = 0; i <= 20; ++i) gs.ENE[i].FLAG = false;
    for (int i = 0; i <= 30; ++i) gs.ENESHOT[i].FLAG = false;
    display.Sleep(2000);
    if (observer) observer->OnHandover();
}

// Unlike the stage loop, this one tests no condition; it has no return or break.
void Form1::Timer2_Timer() {
    for (;;) {
        ++frameNumber;
        BossFrame();
        if (observer) observer->OnFrame(true);
        display.DoEvents();
        display.Sleep(30);
    }
}

void Form1::COUNTCOUNT() {
    CountCounters();
    StatusDisplay();
}

// The counters cycle as SPAWNCOUNT 0..35, FLIP 0..1, CYCLE3 0..2, CYCLE4 0..3, BOSSWAIT0 0..13,
// BOSSWAIT1 0..24 and BOSSWAIT2 0..14. For example, SPAWNCOUNT at 35 becomes 0 and STAGECOUNT
// gains one.
void Form1::CountCounters() {
    if (gs.SPAWNCOUNT >= 35) {
        gs.SPAWNCOUNT = 0;
        gs.STAGECOUNT += 1;
    } else {
        gs.SPAWNCOUNT += 1;
    }
    if (gs.FLIP >= 1)
        gs.FLIP = 0;
    else
        gs.FLIP += 1;
    if (gs.CYCLE3 >= 2)
        gs.CYCLE3 = 0;
    else
        gs.CYCLE3 += 1;
    if (gs.CYCLE4 >= 3)
        gs.CYCLE4 = 0;
    else
        gs.CYCLE4 += 1;
    if (gs.BOSSWAIT0 >= 13)
        gs.BOSSWAIT0 = 0;
    else
        gs.BOSSWAIT0 += 1;
    if (gs.BOSSWAIT1 >= 24)
        gs.BOSSWAIT1 = 0;
    else
        gs.BOSSWAIT1 += 1;
    if (gs.BOSSWAIT2 >= 14)
        gs.BOSSWAIT2 = 0;
    else
        gs.BOSSWAIT2 += 1;
    // DAMAGECOUNT runs whether or not the boss was hit, so BOSS.DAMAGE lasts until its next wrap,
    // which is 1 to 14 frames.
    if (gs.DAMAGECOUNT >= 13) {
        gs.DAMAGECOUNT = 0;
        gs.BOSS.DAMAGE = false;
    } else {
        gs.DAMAGECOUNT += 1;
    }
    // If MUTEKI is set with MUTEKICOUNT at 0, the count reaches 20 over 20 calls, and the 21st
    // call ends the invulnerability.
    if (gs.MUTEKI) {
        if (gs.MUTEKICOUNT >= 20) {
            gs.MUTEKI = false;
            gs.MUTEKICOUNT = 0;
        } else {
            gs.MUTEKICOUNT += 1;
        }
    }
}

}  // namespace orbiline
