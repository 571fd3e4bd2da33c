/*
 * Names each sound's clip file and its place in one list, where Ring has kRingSteps clips and
 * every other sound has one; ClipIndex counts positions in the order AllFileNames builds.
 */
#include "game/sound/sounds.hpp"

#include <algorithm>
#include <cstdio>

namespace orbiline::sound {

namespace {
// Name indexes this by the enum's value, so the order must follow Sound.
constexpr const char* kNames[kSoundCount] = {
    "title_move", "title_start", "shot",     "dust",         "enemy_hit", "explode",     "ring",
    "shield",     "ship_hit",    "boss_hit", "boss_explode", "game_over", "stage_clear",
};
}  // namespace

const char* Name(Sound s) { return kNames[static_cast<int>(s)]; }

std::string FileName(Sound s, int step) {
    if (s != Sound::Ring) return std::string(Name(s)) + ".wav";
    char name[16];
    std::snprintf(name, sizeof name, "ring_%02d.wav", std::clamp(step, 0, kRingSteps - 1));
    return name;
}

int ClipIndex(Sound s, int step) {
    const int i = static_cast<int>(s);
    if (s == Sound::Ring) return i + std::clamp(step, 0, kRingSteps - 1);
    // Sounds after Ring shift past its extra clips: Shield (7) becomes 7 + 11 = 18.
    return s < Sound::Ring ? i : i + kRingSteps - 1;
}

std::vector<std::string> AllFileNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kSoundCount; ++i) {
        const Sound s = static_cast<Sound>(i);
        const int steps = s == Sound::Ring ? kRingSteps : 1;
        for (int k = 0; k < steps; ++k) names.push_back(FileName(s, k));
    }
    return names;
}

int MixVolume(const Event& e, int masterVolume) {
    // One at a time leaves headroom for the others; a crowd of the same sound is louder.
    const int level = std::min(128, 80 + 16 * (std::max(e.count, 1) - 1));
    // Count 1 gives 80, count 4 gives 128; a master volume of 50 halves 128 to 64.
    return level * std::clamp(masterVolume, 0, 100) / 100;
}

}  // namespace orbiline::sound
