// The game's sound effects: what can sound, the file each one plays and how loud.
// Backend-neutral: the SDL window, the replay's --wav and a browser build share it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orbiline::sound {

enum class Sound : uint8_t {
    TitleMove,    // the title cursor moved
    TitleStart,   // play starts
    Shot,         // a normal shot leaves the ship
    Dust,         // the dust shot is launched
    EnemyHit,     // a normal shot strikes an enemy
    Explode,      // an enemy (or the ship) explodes
    Ring,         // a particle ring bursts out; higher with every link of the chain
    Shield,       // the shield goes up
    ShipHit,      // the ship is struck
    BossHit,      // a shot strikes the boss
    BossExplode,  // the boss is destroyed
    GameOver,     // the game-over sequence begins
    StageClear,   // the stage-clear sequence begins
};
constexpr int kSoundCount = static_cast<int>(Sound::StageClear) + 1;

// The ring notes, a whole tone apart: the chain count picks one, the last one repeating.
constexpr int kRingSteps = 12;

// Every clip is 16-bit signed mono at this rate.
constexpr int kSampleRate = 24000;

// One sound a frame asks for. `count` is how many times the frame did it: it plays once,
// louder.
struct Event {
    Sound sound;
    int step = 0;  // Ring: 0..kRingSteps-1; 0 otherwise
    int count = 1;
    bool operator==(const Event&) const = default;
};

// Short lower-case name ("shot", "ring"), for tables and messages.
const char* Name(Sound s);
// The clip's file name in the data folder ("shot.wav", "ring_03.wav").
std::string FileName(Sound s, int step);
// Every clip file, in a fixed order.
std::vector<std::string> AllFileNames();
// A clip's index in that order.
int ClipIndex(Sound s, int step);

// Mixing volume on SDL's scale (0..128) for an event, at a master volume of 0..100.
int MixVolume(const Event& e, int masterVolume);

// Where a backend's sounds go: the window's audio device, the page's Web Audio.
class Player {
public:
    virtual ~Player() = default;
    // Starts the events' clips now.
    virtual void Play(const std::vector<Event>& events) = 0;
    // Once a frame or so, for housekeeping between sounds.
    virtual void Idle() {}
};

// The first sample of a moment `ms` milliseconds into a run.
inline int64_t SampleAt(int64_t ms) { return ms * kSampleRate / 1000; }

}  // namespace orbiline::sound
