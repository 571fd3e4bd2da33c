#include "platform/sdl/audio_out.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orbiline {

namespace {
// 256 samples at 24 kHz: about 11 ms a buffer.
constexpr int kBufferSamples = 256;
// More at once is a wall of noise; the oldest go first.
constexpr size_t kMaxVoices = 24;

// Sound libraries under SDL print their own complaints when there is no device (eight lines
// without a sound card); the player gets our one line instead.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        saved_ = null < 0 ? -1 : fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
// PulseAudio's client library, which SDL tries first, makes folders of its own (~/.config/pulse,
// /tmp/pulse-*) even where no server answers. Where no server's socket is found, SDL is asked
// for the other drivers only; a driver the player names (SDL_AUDIODRIVER) is always used.
bool PulseServerMayBeThere() {
    if (std::getenv("PULSE_SERVER")) return true;
    std::vector<std::string> sockets = {"/run/user/" + std::to_string(::getuid()) + "/pulse/native",
                                        "/var/run/pulse/native"};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        sockets.insert(sockets.begin(), std::string(runtime) + "/pulse/native");
    for (const std::string& path : sockets) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    }
    return false;
}

}  // namespace

AudioOut::AudioOut(const std::string& folder, SoundSettings settings, When when)
    : folder_(folder), settings_(settings) {
    settings_.volume = std::clamp(settings_.volume, 0, 100);
    if (when == When::Now) Start();
}

void AudioOut::Start() {
    if (started_) return;
    started_ = true;
    std::string error;
    // Every clip is read here, before the first sound: no frame waits for the disk. A clip
    // that cannot be had is named; the game plays on without that sound (with none at all,
    // one line says so).
    if (!clips_.Load(folder_, &error)) {
        if (clips_.Held() == 0) {
            std::fprintf(stderr, "orbiline: %s; playing without sound\n",
                         error.substr(0, error.find('\n')).c_str());
            return;
        }
        for (size_t start = 0; start < error.size();) {
            const size_t end = std::min(error.find('\n', start), error.size());
            std::fprintf(stderr, "orbiline: %s; playing without it\n",
                         error.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    bool started = false;
    if (!std::getenv("SDL_AUDIODRIVER") && !PulseServerMayBeThere())
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,alsa,jack,sndio,oss,nas");
    {
        QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!started) {
        std::fprintf(stderr, "orbiline: no sound: %s\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sound::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = [](void* self, Uint8* stream, int len) { Callback(self, stream, len); };
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the device wants.
    {
        QuietStderr quiet;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device_ == 0) {
        std::fprintf(stderr, "orbiline: no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Hush();  // opened paused: nothing sounds yet
}

// A paused device's thread still wakes for every buffer, to play silence (a hundred times a
// second). Holding the device's lock while nothing sounds keeps it asleep; the next sound
// lets go of it and starts within a buffer.
void AudioOut::Hush() {
    SDL_LockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 1);
    paused_ = true;
}

AudioOut::~AudioOut() { Close(); }

void AudioOut::Close() {
    if (device_ == 0) return;
    // Closing waits for the device's thread, which waits for the lock.
    if (paused_) SDL_UnlockAudioDevice(device_);
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

void AudioOut::Callback(void* self, uint8_t* stream, int len) {
    auto& out = *static_cast<AudioOut*>(self);
    std::memset(stream, 0, static_cast<size_t>(len));
    auto* dst = reinterpret_cast<int16_t*>(stream);
    const size_t n = static_cast<size_t>(len) / sizeof(int16_t);
    for (Voice& v : out.voices_) {
        const size_t count = std::min(n, v.clip->size() - v.at);
        media::MixSamples(dst, v.clip->data() + v.at, count, v.volume);
        v.at += count;
    }
    std::erase_if(out.voices_, [](const Voice& v) { return v.at >= v.clip->size(); });
}

void AudioOut::Play(const std::vector<sound::Event>& events) {
    if (!started_ && !events.empty()) Start();
    if (device_ == 0 || settings_.mute || events.empty()) return;
    if (!paused_) SDL_LockAudioDevice(device_);  // paused, it is held already
    for (const sound::Event& e : events) {
        const std::vector<int16_t>& clip = clips_.Clip(e.sound, e.step);
        const int volume = sound::MixVolume(e, settings_.volume);
        if (clip.empty() || volume == 0) continue;
        if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
        voices_.push_back({&clip, 0, volume});
    }
    if (!paused_) {
        SDL_UnlockAudioDevice(device_);
    } else if (!voices_.empty()) {
        SDL_PauseAudioDevice(device_, 0);
        paused_ = false;
        SDL_UnlockAudioDevice(device_);
    }
}

void AudioOut::SetMuted(bool muted) {
    settings_.mute = muted;
    if (!muted || device_ == 0 || paused_) return;
    SDL_LockAudioDevice(device_);
    voices_.clear();
    SDL_UnlockAudioDevice(device_);
    Idle();
}

void AudioOut::Idle() {
    if (device_ == 0) return;
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
        // The device went away: the game goes on without sound.
        std::fprintf(stderr, "orbiline: the sound device went away; playing on without sound\n");
        Close();
        return;
    }
    if (paused_) return;
    SDL_LockAudioDevice(device_);
    const bool quiet = voices_.empty();
    SDL_UnlockAudioDevice(device_);
    if (quiet) Hush();
}

}  // namespace orbiline
