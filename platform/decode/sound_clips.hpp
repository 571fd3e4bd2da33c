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
    // Now: every clip is kept from here. OnFirstUse: each file is read and checked here but
    // nothing is kept; Use reads a clip again the first time it is asked for (from the page
    // cache this check just filled), so only the clips that sounded take memory.
    enum class Keep { Now, OnFirstUse };
    // Loads every clip from `folder`, converted to the game's format (16-bit mono at
    // sound::kSampleRate). False with *error naming the first file that failed; the
    // clips loaded stay usable, the others are silent.
    bool Load(const std::string& folder, std::string* error, Keep keep = Keep::Now);
    // The samples of a clip (empty when it did not load, or is not read yet).
    const std::vector<int16_t>& Clip(sound::Sound s, int step) const;
    // The same, read first when it is due. The reference stays valid and its samples
    // unchanged for the object's life.
    const std::vector<int16_t>& Use(sound::Sound s, int step);
    // How many clips are held.
    int Held() const;

private:
    enum class State : uint8_t { Due, Held, Failed };
    std::string folder_;
    std::vector<std::vector<int16_t>> clips_;
    std::vector<State> states_;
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
