// The sprite sheet's layout: every sprite by name, with its size and the origins of
// its image and (for transparent sprites) its mask in wind.gif.
#pragma once
#include <cstdint>

namespace orbiline {

enum class Spr : uint8_t {
    OWNSPR,
    OWNMUTEKISPR,
    SHIELDSPR1,
    SHIELDSPR2,
    TAMASPR,
    DUSTSPR1,
    DUSTSPR2,
    ENESPR1,
    ENESPR2,
    ENESPR3,
    ENESPR4,
    ENESPR5,
    ENESHOTSPR,
    BOMBSPR0,
    BOMBSPR1,
    BOMBSPR2,
    BOMBSPR3,
    BOMBSPR4,
    HITSPR,
    GLENTRASPR1,
    GLENTRASPR2,
    GAUGESPR1,
    GAUGESPR2,
    GAUGEFRAMESPR,
    BOSSSPR1,
    BOSSSPR2,
    BOSSFLASHSPR1,
    BOSSFLASHSPR2,
    COUNT_
};

struct SpriteDef {
    const char* Name;
    int W, H;
    int ImageX, ImageY;
    bool Masked;
    int MaskX, MaskY;  // valid when Masked
};

constexpr int SPRITE_COUNT = static_cast<int>(Spr::COUNT_);

// Indexed by Spr.
extern const SpriteDef SHEET[SPRITE_COUNT];

inline const SpriteDef& SpriteOf(Spr s) { return SHEET[static_cast<int>(s)]; }

// Frame k (0..4) of the explosion strip.
inline Spr BombFrame(int k) { return static_cast<Spr>(static_cast<int>(Spr::BOMBSPR0) + k); }

// The sheet must be at least this large.
constexpr int SHEET_MIN_W = 448;
constexpr int SHEET_MIN_H = 320;

}  // namespace orbiline
