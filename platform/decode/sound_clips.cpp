#include "platform/decode/sound_clips.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace orbiline::media {

namespace {

// The whole file through SDL's WAV reader, then SDL's converter to our format.
bool LoadClip(const std::string& path, std::vector<int16_t>* out, std::string* error) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        *error = "cannot read the sound " + path + ": " + SDL_GetError();
        return false;
    }
    SDL_AudioCVT cvt;
    const int built =
        SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, sound::kSampleRate);
    if (built < 0) {
        *error = "cannot convert the sound " + path + ": " + SDL_GetError();
        SDL_FreeWAV(data);
        return false;
    }
    if (built == 0) {  // already our format: one copy
        const auto* samples = reinterpret_cast<const int16_t*>(data);
        out->assign(samples, samples + length / sizeof(int16_t));
        SDL_FreeWAV(data);
        return true;
    }
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (built == 1 && SDL_ConvertAudio(&cvt) < 0) {
        *error = "cannot convert the sound " + path + ": " + SDL_GetError();
        return false;
    }
    const size_t bytes = built == 1 ? static_cast<size_t>(cvt.len_cvt) : length;
    out->resize(bytes / sizeof(int16_t));
    std::memcpy(out->data(), buffer.data(), out->size() * sizeof(int16_t));
    return true;
}

}  // namespace

bool SoundClips::Load(const std::string& folder, std::string* error) {
    const std::vector<std::string> names = sound::AllFileNames();
    clips_.assign(names.size(), {});
    bool ok = true;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string e;
        if (!LoadClip(folder + "/" + names[i], &clips_[i], &e) && ok) {
            *error = e;
            ok = false;
        }
    }
    return ok;
}

const std::vector<int16_t>& SoundClips::Clip(sound::Sound s, int step) const {
    static const std::vector<int16_t> kNone;
    const size_t i = static_cast<size_t>(sound::ClipIndex(s, step));
    return i < clips_.size() ? clips_[i] : kNone;
}

int SoundClips::Held() const {
    return static_cast<int>(std::count_if(clips_.begin(), clips_.end(),
                                          [](const std::vector<int16_t>& c) { return !c.empty(); }));
}

void MixSamples(int16_t* dst, const int16_t* src, size_t count, int volume) {
    if (count == 0 || volume <= 0) return;
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(dst), reinterpret_cast<const Uint8*>(src), AUDIO_S16SYS,
                       static_cast<Uint32>(count * sizeof(int16_t)), std::min(volume, SDL_MIX_MAXVOLUME));
}

std::vector<int16_t> RenderTrack(const SoundClips& clips, const std::vector<TimedEvent>& events,
                                 int64_t minLength, int masterVolume) {
    int64_t length = std::max<int64_t>(minLength, 0);
    for (const TimedEvent& t : events)
        if (t.sample >= 0)
            length = std::max(
                length, t.sample + static_cast<int64_t>(clips.Clip(t.event.sound, t.event.step).size()));
    std::vector<int16_t> track(static_cast<size_t>(length), 0);
    for (const TimedEvent& t : events) {
        if (t.sample < 0) continue;
        const std::vector<int16_t>& clip = clips.Clip(t.event.sound, t.event.step);
        MixSamples(track.data() + t.sample, clip.data(), clip.size(),
                   sound::MixVolume(t.event, masterVolume));
    }
    return track;
}

}  // namespace orbiline::media
