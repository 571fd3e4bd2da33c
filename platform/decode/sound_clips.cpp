/*
 * Decodes the game's WAV sound effects into 16-bit mono samples at sound::kSampleRate and mixes
 * them into tracks. Load puts each name from sound::AllFileNames in the slot of the same index, so
 * Clip finds a clip through sound::ClipIndex; a clip that failed stays empty and plays as silence.
 */
#include "platform/decode/sound_clips.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "game/fileio/small_file.hpp"

namespace orbiline::media {

namespace {

// A clip is a short sound: the game's own are under 100 KB and 2 s. These bounds keep what
// a file can cost (time to convert, memory) small, whatever it declares.
constexpr size_t kMaxClipBytes = 2u << 20;
// Declared values outside these bounds refuse the clip before any conversion; kMaxClipBytes caps
// the bytes read from disk.
constexpr int kMinClipRate = 8000, kMaxClipRate = 192000;
constexpr int kMaxClipChannels = 2;
constexpr int kMaxClipSeconds = 10;

// The file, read as every input is (a regular file, a bounded non-blocking read), through
// SDL's WAV reader, then SDL's converter to our format; with no `out`, only whether both
// succeed.
bool LoadClip(const std::string& path, std::vector<int16_t>* out, std::string* error) {
    std::vector<char> file;
    const fileio::ReadResult read = fileio::ReadFile(path, {kMaxClipBytes}, &file);
    if (!read.ok) {
        *error = "cannot read the sound " + path + ": " + read.error;
        return false;
    }
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    // The 1 has SDL free the memory stream itself; on success data is SDL's copy of the samples,
    // freed with SDL_FreeWAV on each path below.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, &spec, &data,
                        &length)) {
        *error = "cannot read the sound " + path + ": " + SDL_GetError();
        return false;
    }
    file = {};
    // Length is checked in frames: 16-bit stereo at 44100 Hz has 4-byte frames, so 10 s allows
    // 441000 frames, 1764000 bytes of data.
    const int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    const char* refused = spec.freq < kMinClipRate || spec.freq > kMaxClipRate    ? "its sample rate"
                          : spec.channels < 1 || spec.channels > kMaxClipChannels ? "its channels"
                          : frameBytes <= 0 || length / static_cast<Uint32>(frameBytes) >
                                                   static_cast<Uint32>(spec.freq) * kMaxClipSeconds
                              ? "its length"
                              : nullptr;
    if (refused) {
        *error = "refusing the sound " + path + ": " + refused + " (" + std::to_string(spec.freq) + " Hz, " +
                 std::to_string(spec.channels) + " channels, " + std::to_string(length) +
                 " bytes) is not a clip's: " + std::to_string(kMinClipRate) + " to " +
                 std::to_string(kMaxClipRate) + " Hz, 1 or 2 channels, up to " +
                 std::to_string(kMaxClipSeconds) + " s";
        SDL_FreeWAV(data);
        return false;
    }
    SDL_AudioCVT cvt;
    // SDL_BuildAudioCVT returns 0 when the source already is 16-bit mono at the game's rate, 1
    // when a conversion is needed and a negative value on failure.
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
    // SDL converts in place and can need up to len_mult times the input's bytes, so the buffer is
    // that large before the samples are copied in.
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (built == 1 && SDL_ConvertAudio(&cvt) < 0) {
        *error = "cannot convert the sound " + path + ": " + SDL_GetError();
        return false;
    }
    // len_cvt is the converted length in bytes; an odd trailing byte is dropped by the division.
    const size_t bytes = built == 1 ? static_cast<size_t>(cvt.len_cvt) : length;
    out->resize(bytes / sizeof(int16_t));
    std::memcpy(out->data(), buffer.data(), out->size() * sizeof(int16_t));
    return true;
}

}  // namespace

bool SoundClips::Load(const std::string& folder, std::string* error) {
    const std::vector<std::string> names = sound::AllFileNames();
    error->clear();
    // Every slot starts empty, so a reload drops clips from an earlier folder and the indices keep
    // matching the names.
    clips_.assign(names.size(), {});
    bool ok = true;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string e;
        if (!LoadClip(folder + "/" + names[i], &clips_[i], &e)) {
            *error += (ok ? "" : "\n") + e;
            ok = false;
        }
    }
    return ok;
}

const std::vector<int16_t>& SoundClips::Clip(sound::Sound s, int step) const {
    static const std::vector<int16_t> kNone;
    const size_t i = static_cast<size_t>(sound::ClipIndex(s, step));
    // An index past the loaded clips, before Load or for a sound with no file, gets a shared empty
    // clip; a negative index turns into a huge size_t and lands here too.
    return i < clips_.size() ? clips_[i] : kNone;
}

int SoundClips::Held() const {
    return static_cast<int>(std::count_if(clips_.begin(), clips_.end(),
                                          [](const std::vector<int16_t>& c) { return !c.empty(); }));
}

void MixSamples(int16_t* dst, const int16_t* src, size_t count, int volume) {
    // SDL_MixAudioFormat takes a length in bytes and a volume up to SDL_MIX_MAXVOLUME, so larger
    // volumes are clamped and nothing is mixed at zero or below.
    if (count == 0 || volume <= 0) return;
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(dst), reinterpret_cast<const Uint8*>(src), AUDIO_S16SYS,
                       static_cast<Uint32>(count * sizeof(int16_t)), std::min(volume, SDL_MIX_MAXVOLUME));
}

std::vector<int16_t> RenderTrack(const SoundClips& clips, const std::vector<TimedEvent>& events,
                                 int64_t minLength, int masterVolume) {
    // The track ends at the latest clip end: minLength 1000 and a 300-sample clip at sample 900
    // give 1200 samples. Events with a negative sample are left out of both the length and the
    // mix.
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
