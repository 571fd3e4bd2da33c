#include "platform/web/web_audio.hpp"

#include <string>

extern "C" {
// The clips' URLs, one a line, in sound::AllFileNames()'s order.
void orb_sound_files(const char* urls);
// Starts clip `index` at `volume` (0..128, SDL's mixing scale, as the window plays it).
void orb_sound_play(int index, int volume);
// Silences the page (1) or lets it sound (0), and shows which in its sound button.
void orb_sound_mute(int muted);
}

namespace orbiline {

WebAudio::WebAudio(const char* folder) {
    std::string urls;
    for (const std::string& name : sound::AllFileNames()) urls += std::string(folder) + "/" + name + "\n";
    orb_sound_files(urls.c_str());
}

void WebAudio::Play(const std::vector<sound::Event>& events) {
    if (muted_) return;
    for (const sound::Event& e : events)
        orb_sound_play(sound::ClipIndex(e.sound, e.step), sound::MixVolume(e, volume_));
}

void WebAudio::SetMuted(bool muted) {
    muted_ = muted;
    orb_sound_mute(muted ? 1 : 0);
}

}  // namespace orbiline
