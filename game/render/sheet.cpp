#include "game/render/sheet.hpp"

namespace orbiline {

// Row at y 33 (not 32), masks at x 17 and 33, and shared masks are all deliberate.
const SpriteDef SHEET[SPRITE_COUNT] = {
    {"OWNSPR", 32, 32, 0, 0, true, 32, 0},
    {"OWNMUTEKISPR", 32, 32, 64, 0, true, 32, 0},
    {"SHIELDSPR1", 32, 32, 128, 0, true, 96, 0},
    {"SHIELDSPR2", 32, 32, 160, 0, true, 96, 0},
    {"TAMASPR", 16, 23, 0, 33, true, 17, 33},
    {"DUSTSPR1", 16, 23, 32, 33, true, 48, 33},
    {"DUSTSPR2", 16, 23, 64, 33, true, 80, 33},
    {"ENESPR1", 32, 32, 0, 56, true, 33, 56},
    {"ENESPR2", 32, 32, 64, 56, true, 128, 56},
    {"ENESPR3", 32, 32, 96, 56, true, 128, 56},
    {"ENESPR4", 32, 32, 160, 56, true, 192, 56},
    {"ENESPR5", 32, 32, 224, 56, true, 256, 56},
    {"ENESHOTSPR", 16, 16, 0, 88, true, 16, 88},
    {"BOMBSPR0", 32, 32, 0, 104, true, 0, 136},
    {"BOMBSPR1", 32, 32, 32, 104, true, 32, 136},
    {"BOMBSPR2", 32, 32, 64, 104, true, 64, 136},
    {"BOMBSPR3", 32, 32, 96, 104, true, 96, 136},
    {"BOMBSPR4", 32, 32, 128, 104, true, 128, 136},
    {"HITSPR", 32, 32, 160, 104, false, 0, 0},
    {"GLENTRASPR1", 16, 16, 0, 168, true, 16, 168},
    {"GLENTRASPR2", 16, 16, 32, 168, true, 48, 168},
    {"GAUGESPR1", 180, 12, 0, 184, false, 0, 0},
    {"GAUGESPR2", 180, 12, 0, 208, false, 0, 0},
    {"GAUGEFRAMESPR", 180, 12, 0, 232, false, 0, 0},
    {"BOSSSPR1", 64, 64, 0, 256, true, 64, 256},
    {"BOSSSPR2", 64, 64, 128, 256, true, 192, 256},
    {"BOSSFLASHSPR1", 64, 64, 256, 256, true, 64, 256},
    {"BOSSFLASHSPR2", 64, 64, 384, 256, true, 192, 256},
};

}  // namespace orbiline
