#include "programs/web/settings.hpp"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/board_words/reason_words.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"
#include "platform/web/page.hpp"

namespace orbiline::web {

namespace {
std::string folder_ = "/save";

std::string Path() { return folder_ + "/settings.ini"; }

bool Save(const WindowSettings& s) {
    std::string error;
    if (SaveSettings(Path(), s, &error)) return true;
    std::fprintf(stderr, "orbiline: %s\n", error.c_str());
    return false;
}
}  // namespace

WindowSettings LoadPageSettings(const std::string& folder) {
    folder_ = folder;
    std::vector<std::string> warnings;
    WindowSettings s = LoadSettings(Path(), &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "orbiline: %s\n", w.c_str());
    return s;
}

void RememberMute(bool muted) {
    // The file as it is now (the player may have edited it in the page since the start).
    std::vector<std::string> warnings;
    WindowSettings s = LoadSettings(Path(), &warnings);
    if (s.mute == muted) return;
    s.mute = muted;
    if (Save(s)) orb_store_keep("settings.ini");
}

}  // namespace orbiline::web

using orbiline::WindowSettings;

EMSCRIPTEN_KEEPALIVE const char* orb_settings_text() {
    // The file as the player wrote it; a fresh one when there is none.
    static std::string text;
    if (!orbiline::fileio::ReadFile(orbiline::web::Path(), {orbiline::kMaxSettingsBytes}, &text).ok)
        text = orbiline::FormatSettings({});
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int orb_settings_save(const char* text) {
    // Kept as written, comments and all, when every line of it is one the game takes.
    bool ok = false;
    const std::string file = text;
    orbiline::ParseSettings(file, &ok);
    std::string error;
    if (!ok || file.size() > orbiline::kMaxSettingsBytes) return 0;
    if (orbiline::fileio::ReplaceFileAtomically(orbiline::web::Path(), file, &error)) return 1;
    std::fprintf(stderr, "orbiline: cannot write %s: %s\n", orbiline::web::Path().c_str(), error.c_str());
    return 0;
}

EMSCRIPTEN_KEEPALIVE int orb_settings_language(const char* code) {
    const std::string language = code;
    if (language != "ja" && language != "en") return 0;
    std::vector<std::string> warnings;
    WindowSettings s = orbiline::LoadSettings(orbiline::web::Path(), &warnings);
    s.language = language;
    return orbiline::web::Save(s) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* orb_board_name() {
    static std::string name;
    std::vector<std::string> warnings;
    name = orbiline::LoadSettings(orbiline::web::Path(), &warnings).boardName;
    return name.c_str();
}

EMSCRIPTEN_KEEPALIVE int orb_settings_board_name(const char* name) {
    // The page checks the name as the board would; the file takes any one-line value.
    const std::string given = name;
    if (given.empty() || given.find_first_of("\r\n") != std::string::npos) return 0;
    std::vector<std::string> warnings;
    WindowSettings s = orbiline::LoadSettings(orbiline::web::Path(), &warnings);
    s.boardName = given;
    if (!orbiline::web::Save(s)) return 0;
    // Read back as the game reads it: a name the file would change is refused.
    return orbiline::LoadSettings(orbiline::web::Path(), &warnings).boardName == given ? 1 : 0;
}

// The board's reason code in the words the window uses (English: the page's lines are).
EMSCRIPTEN_KEEPALIVE const char* orb_reason_in_words(const char* code) {
    static std::string words;
    words = orbiline::ReasonInWords(code, true);
    return words.c_str();
}
