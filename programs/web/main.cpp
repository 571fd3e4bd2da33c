// The game in a web page: the pictures the page fetched, the save folder the browser
// keeps, then events until the game ends (the page then starts afresh). With
// `--watch FILE` (a demo the player opened) the page plays that demo instead.
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "app/recording.hpp"
#include "platform/web/page.hpp"
#include "platform/web/web_display.hpp"
#include "programs/web/settings.hpp"
#include "programs/web/watch.hpp"
#include "shell/captions.hpp"
#include "shell/form1.hpp"

namespace {
const char* const kPictures = "/game";
const char* const kSave = "/save";
}  // namespace

int main(int argc, char** argv) {
    // The browser's file system starts by letting no one read what is made: files get the
    // modes they get on the desktop.
    umask(022);
    orb_store_open(kSave);
    if (argc == 3 && std::strcmp(argv[1], "--watch") == 0) {
        orb_ended(orbiline::web::Watch(argv[2], kPictures, kSave));
        for (;;) orb_wait(-1);  // the page starts afresh
    }
    auto display = std::make_unique<orbiline::WebDisplay>(kPictures, kSave);
    // Every game is recorded, as on the desktop: last.demo, and best.demo when it set the
    // best score, beside the high scores the browser keeps.
    auto recording = std::make_unique<orbiline::GameRecording>("", kSave, false, ORBILINE_VERSION);
    display->SetHooks(recording.get());
    // A new star field and enemy order every visit.
    const auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto form = std::make_unique<orbiline::Form1>(*display, seed * 0x9E3779B97F4A7C15ull);
    recording->Listen(form->random);
    // The language from the settings the browser keeps, as the desktop takes it from its file.
    orbiline::ParseLanguage(orbiline::web::LoadPageSettings(kSave).language, &form->language);
    form->Form_Load();  // start-up runs before the game is shown
    recording->Begin(*form, *display);
    display->Run();
}
