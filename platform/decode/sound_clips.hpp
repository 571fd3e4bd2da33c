// The sound effects' clips, decoded by SDL from the WAV files in the data folder, and
// mixing with SDL's own mixing call. Needs no audio device: the replay's --wav mixes
// here too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/sound/sounds.hpp"

namespace orbiline::media {

class SoundClips {
public:
    // Loads every clip from `folder`, converted to the game's format (16-bit mono at
    // sound::kSampleRate). Each file is read as every input is (a regular file, bounded,
    // never blocking) and refused unless it is a clip: a sample rate, channels and length in
    // range. False with *error naming every file that failed, one a line; the clips loaded
    // stay usable, the others are silent.
    bool Load(const std::string& folder, std::string* error);
    // The samples of a clip (empty when it did not load).
    const std::vector<int16_t>& Clip(sound::Sound s, int step) const;
    // How many clips loaded.
    int Held() const;

private:
    std::vector<std::vector<int16_t>> clips_;
};

// Adds `count` samples of `src` into `dst` at `volume` (0..128) with SDL_MixAudioFormat
// (clipped at the sample range).
void MixSamples(int16_t* dst, const int16_t* src, size_t count, int volume);

// Renders timed events into one track: each event's clip starts at its sample. The track
// is `minLength` samples long, or longer to let the last clip end.
struct TimedEvent {
    int64_t sample;
    sound::Event event;
};
std::vector<int16_t> RenderTrack(const SoundClips& clips, const std::vector<TimedEvent>& events,
                                 int64_t minLength, int masterVolume);

}  // namespace orbiline::media
