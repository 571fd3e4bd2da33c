// The sound effects through SDL's audio device: clips mixed with SDL's own mixing call in
// the device's callback, a small buffer so a sound starts within a frame. No device, no
// server or a failing driver: one line on stderr, and the game plays silent. The device is
// paused, and its thread kept asleep, whenever nothing sounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/sound/sounds.hpp"
#include "platform/decode/sound_clips.hpp"

namespace orbiline {

struct SoundSettings {
    int volume = 100;  // 0..100
    bool mute = false;
    bool operator==(const SoundSettings&) const = default;
};

class AudioOut : public sound::Player {
public:
    enum class When { Now, Later };
    // Reads the clips from `folder` and opens the default device, now or at Start (the
    // game: once its window is shown). Never fails: whatever goes wrong is said once on
    // stderr and the sounds are dropped from then on.
    AudioOut(const std::string& folder, SoundSettings settings, When when = When::Now);
    ~AudioOut() override;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Reads the clips and opens the device, once; Play does it when it comes first.
    void Start();
    // Starts the events' clips now (nothing while muted or silent).
    void Play(const std::vector<sound::Event>& events) override;
    void SetMuted(bool muted);
    bool Muted() const { return settings_.mute; }
    const SoundSettings& Settings() const { return settings_; }
    // Once a frame or so: pauses the device when nothing sounds, and lets go of a device
    // that went away (unplugged).
    void Idle() override;
    bool Open() const { return device_ != 0; }
    // Lets go of the device; due before SDL_Quit, which would wait for a paused device's
    // thread for ever.
    void Close();
    // True while the device runs (something sounds).
    bool Running() const { return device_ != 0 && !paused_; }
    // How many clips are read and held (all of them from Start on).
    int ClipsHeld() const { return clips_.Held(); }

private:
    static void Callback(void* self, uint8_t* stream, int len);
    void Hush();

    struct Voice {
        const std::vector<int16_t>* clip;
        size_t at;
        int volume;
    };
    std::string folder_;
    bool started_ = false;
    SoundSettings settings_;
    media::SoundClips clips_;
    uint32_t device_ = 0;
    bool paused_ = true;         // paused, and its lock held by us
    std::vector<Voice> voices_;  // shared with the callback, under the device's lock
};

}  // namespace orbiline
