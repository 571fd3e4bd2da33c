// All variable state of the game: one record, zeroed at creation, read and written
// directly by every procedure of Form1.
#pragma once
#include <cstdint>

namespace orbiline {

// One player shot per slot; SYOKI clears FLAG in all eleven slots, so FLAG false marks a slot
// free.
struct OWNTAMADATA {
    int32_t X, Y;
    int32_t VX, VY;
    bool FLAG;
};

struct DUSTDATA {
    int32_t X, Y;
    int32_t VX, VY;
    uint8_t ANIME;
    bool FLAG;
    bool HIT;
};

// In GLENTRA one record type plays two roles: a ring head uses FLAG, COUNT and R, and a particle
// slot uses only X and Y.
struct GLENTRADATA {
    int32_t X, Y;
    int32_t COUNT;
    bool FLAG;
    int32_t R;
};

// KIND 0 to 7 picks the flight path in ENEDRAW. A slot is busy while FLAG (flying) or BOMB
// (exploding) is set. KILLTYPE 1, 2 or 3 records a shot, dust or ring kill, and 2 or 3 starts a
// ring when the explosion ends.
struct ENEDATA {
    int32_t X, Y;
    int32_t KIND;
    int32_t HP;
    int32_t COUNT;
    bool BOMB;
    bool FLAG;
    int32_t BOMBCOUNT;
    uint8_t KILLTYPE;
};

struct SHOTDATA {
    int32_t X, Y;
    int32_t VX, VY;
    bool FLAG;
};

struct BOSSDATA {
    int32_t X, Y;
    int32_t VX, VY;
    int32_t HP;
    bool DAMAGE;
    bool BOMB;
    bool FLAG;
    int32_t BOMBCOUNT1, BOMBCOUNT2, BOMBCOUNT3;
    uint8_t PATTERN;
    int32_t COUNT;
    bool CLEARFLAG;
};

struct HAIKEIDATA {
    int32_t X, Y;
    int32_t SPEED;
};

// Each count is the highest index plus one, so loops elsewhere run inclusively, e.g. i <= 20 over
// ENE.
constexpr int OWNTAMA_SLOTS = 11;
// Eleven ring heads sit at 0, 12, ..., 120, and the last ring's particles reach index 132.
constexpr int GLENTRA_SLOTS = 133;
constexpr int ENE_SLOTS = 21;
// Volleys start at even slots 0 to 28 and use three slots each, so the last one ends at 30.
constexpr int ENESHOT_SLOTS = 31;
constexpr int BOSSTAMA_SLOTS = 301;
constexpr int HAIKEI_SLOTS = 71;

struct GameState {
    bool UPKEY;
    bool DOWNKEY;
    bool LEFTKEY;
    bool RIGHTKEY;
    bool ZKEY;
    bool XREADY;
    bool XKEY;
    bool SHIELD;
    int32_t OWNX;
    int32_t OWNY;
    bool OWNFLAG;
    bool OWNBOMBFLAG;
    int16_t OWNBOMBCOUNT;
    int16_t GAMEOVERCOUNT;
    bool GAMEOVERFLAG;
    bool MUTEKI;
    int32_t MUTEKICOUNT;
    int16_t LIFE;
    OWNTAMADATA OWNTAMA[OWNTAMA_SLOTS];
    bool TAMAHIT;
    DUSTDATA DUST;
    GLENTRADATA GLENTRA[GLENTRA_SLOTS];
    int32_t RENSA;
    ENEDATA ENE[ENE_SLOTS];
    BOSSDATA BOSS;
    int32_t BOSSMODE;
    SHOTDATA ENESHOT[ENESHOT_SLOTS];
    SHOTDATA BOSSTAMA[BOSSTAMA_SLOTS];
    HAIKEIDATA HAIKEI[HAIKEI_SLOTS];
    int32_t ENERGY;
    int32_t HISCORE1;
    int32_t HISCORE2;
    int32_t HISCORE3;
    int32_t SCORE;
    int32_t FILENO;
    bool ENDLESS;
    int16_t OWNBOMBLOOP;
    int32_t TAMAWAIT;
    // SPAWNCOUNT cycles 0 to 35. Its wrap to 0 adds one to STAGECOUNT and is the only frame on
    // which ENESET spawns.
    int32_t SPAWNCOUNT;
    // STAGECOUNT reaching 100 in normal mode while the ship lives makes Timer1_Timer hand over to
    // the boss loop.
    int32_t STAGECOUNT;
    // FLIP alternates 0 and 1 each frame. It picks animation frames and advances explosions on 1.
    int16_t FLIP;
    int16_t FLASHFLIP;
    int16_t CYCLE3;
    int16_t CYCLE4;
    int16_t BOSSWAIT0;
    int16_t BOSSWAIT1;
    int16_t BOSSWAIT2;
    int16_t DAMAGECOUNT;
    uint8_t TITLESTEP;
};

}  // namespace orbiline
