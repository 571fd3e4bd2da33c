#include "programs/web/settings.hpp"

#include <emscripten.h>

#include <cstdio>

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
    std::string warning;
    WindowSettings s = LoadSettings(Path(), &warning);
    if (!warning.empty()) std::fprintf(stderr, "orbiline: %s\n", warning.c_str());
    return s;
}

void RememberMute(bool muted) {
    // The file as it is now (the player may have edited it in the page since the start).
    std::string warning;
    WindowSettings s = LoadSettings(Path(), &warning);
    if (s.mute == muted && warning.empty()) return;
    s.mute = muted;
    if (Save(s)) orb_store_keep("settings.ini");
}

}  // namespace orbiline::web

using orbiline::WindowSettings;

EMSCRIPTEN_KEEPALIVE const char* orb_settings_text() {
    static std::string text;
    std::string warning;
    text = orbiline::FormatSettings(orbiline::LoadSettings(orbiline::web::Path(), &warning));
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int orb_settings_save(const char* text) {
    bool ok = false;
    const WindowSettings s = orbiline::ParseSettings(text, &ok);
    return ok && orbiline::web::Save(s) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int orb_settings_language(const char* code) {
    const std::string language = code;
    if (language != "ja" && language != "en") return 0;
    std::string warning;
    WindowSettings s = orbiline::LoadSettings(orbiline::web::Path(), &warning);
    s.language = language;
    return orbiline::web::Save(s) ? 1 : 0;
}
