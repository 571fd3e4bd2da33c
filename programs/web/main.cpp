// The game in a web page: the pictures the page fetched, the save folder the browser
// keeps, then events until the game ends (the page then starts afresh). With
// `--watch FILE` (a demo the player opened) the page plays that demo instead; with
// `--ranked FILE` (the board's ticket the page took: `ID SEED MODE`) the game is ranked.
#include <emscripten.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_sound.hpp"
#include "app/recording.hpp"
#include "game/core/captions.hpp"
#include "game/core/form1.hpp"
#include "game/fileio/small_file.hpp"
#include "platform/input/page_keys.hpp"
#include "platform/web/page.hpp"
#include "platform/web/web_audio.hpp"
#include "platform/web/web_display.hpp"
#include "programs/web/settings.hpp"
#include "programs/web/watch.hpp"

namespace {
const char* const kPictures = "/game";
const char* const kSave = "/save";
orbiline::WebDisplay* g_display = nullptr;

bool LowerHex(const std::string& s, size_t digits) {
    return s.size() == digits && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The ticket the page wrote for this game; none when the page has none or it is not one.
std::optional<orbiline::RankedTicket> ReadTicket(const char* path) {
    std::string text;
    if (!orbiline::fileio::ReadFile(path, {256}, &text).ok) return std::nullopt;
    std::istringstream in(text);
    std::string id, seed, mode, rest;
    if (!(in >> id >> seed >> mode) || (in >> rest) || !LowerHex(id, 32) || !LowerHex(seed, 16) ||
        (mode != "normal" && mode != "endless")) {
        std::fprintf(stderr, "orbiline: the page's ticket is not one: this game is not ranked\n");
        return std::nullopt;
    }
    return orbiline::RankedTicket{id, std::stoull(seed, nullptr, 16), mode == "endless"};
}
}  // namespace

// Called by the page as it goes away (library_store.js), while the program waits.
extern "C" EMSCRIPTEN_KEEPALIVE void orb_page_closing() {
    if (g_display) g_display->PageClosing();
}

int main(int argc, char** argv) {
    // The browser's file system starts by letting no one read what is made: files get the
    // modes they get on the desktop.
    umask(022);
    orb_store_open(kSave);
    // The settings the browser keeps, as the desktop takes them from its file: the sound's
    // volume and mute, the keys, the language.
    const orbiline::WindowSettings settings = orbiline::web::LoadPageSettings(kSave);
    std::vector<std::string> warnings;
    const orbiline::KeyBindings keys =
        orbiline::KeyBindings::FromSettings(orbiline::PageKeyNaming(), settings.keys, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "orbiline: settings.ini %s\n", w.c_str());
    // The sounds, from the clips the page serves.
    static orbiline::WebAudio audio("sounds");
    audio.SetVolume(settings.volume);
    audio.SetMuted(settings.mute);
    const bool watching = argc == 3 && std::strcmp(argv[1], "--watch") == 0;
    const std::optional<orbiline::RankedTicket> ticket =
        argc == 3 && std::strcmp(argv[1], "--ranked") == 0 ? ReadTicket(argv[2]) : std::nullopt;
    orb_keys(orbiline::PageKeyScript(keys, watching).c_str());
    if (!settings.keys.empty()) {  // the page's line of key help names the player's keys
        std::string help;
        for (int a = 0; a < orbiline::kActionCount; ++a)
            help += std::string(a ? " · " : "") + orbiline::ActionName(orbiline::Action(a)) + " " +
                    keys.Describe(orbiline::Action(a));
        orb_key_help(help.c_str());
    }
    if (watching) {
        orb_ended(orbiline::web::Watch(argv[2], kPictures, kSave, audio));
        for (;;) orb_wait(-1);  // the page starts afresh
    }
    auto display = std::make_unique<orbiline::WebDisplay>(kPictures, kSave);
    g_display = display.get();
    display->SetKeys(keys);
    display->SetAudio(&audio, orbiline::web::RememberMute);
    // Every game is recorded, as on the desktop: last.demo, and best.demo when it set the
    // best score, beside the high scores the browser keeps.
    auto recording = std::make_unique<orbiline::GameRecording>("", kSave, false, ORBILINE_VERSION);
    // The sounds follow the keys and frames in front of the recording, as in the window.
    static orbiline::GameSound sound(audio, recording.get());
    display->SetHooks(&sound);
    // A new star field and enemy order every visit; a ranked game's follow from its ticket,
    // as in the window (docs/replay.md, ranked games).
    const auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto form = std::make_unique<orbiline::Form1>(*display, seed * 0x9E3779B97F4A7C15ull);
    if (ticket) form->PlayRanked(*ticket);
    recording->Listen(form->random);
    orbiline::ParseLanguage(settings.language, &form->language);
    form->Form_Load();  // start-up runs before the game is shown
    recording->Begin(*form, *display);
    sound.Begin(*form);
    display->Run();
}
