// libFuzzer target for the settings reader: any bytes give settings in range and warnings of
// one printable line each naming the file and line; the game's rewrite of any file reads back
// as the settings it wrote and keeps every line of the file it did not change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/settings/settings.hpp"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t change = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> warnings;
    const orbiline::WindowSettings s = orbiline::ParseSettings(text, "f", &warnings);
    if (s.scale < 0 || s.scale > 100 || s.volume < 0 || s.volume > 100) std::abort();
    if (!s.language.empty() && s.language != "ja" && s.language != "en") std::abort();
    for (const std::string& w : warnings) {
        if (w.rfind("f:", 0) != 0 || w.size() < 4 || w[2] < '1' || w[2] > '9') std::abort();
        for (const unsigned char c : w)
            if (c < 0x20 || c == 0x7F) std::abort();  // quoted, never raw
    }
    bool ok = false;
    orbiline::ParseSettings(text, &ok);
    if (ok != warnings.empty()) std::abort();

    // What the window changes: scale, fullscreen, mute; the page: the language.
    orbiline::WindowSettings want = s;
    if (change & 1) want.fullscreen = !want.fullscreen;
    if (change & 2) want.mute = !want.mute;
    if (change & 4) want.scale = change % 7;
    if (change & 8) want.language = change & 16 ? "en" : "ja";
    const std::string written = orbiline::UpdateSettingsText(text, want);
    if (!(orbiline::ParseSettings(written, "f", nullptr) == want)) std::abort();
    if (want == s && !text.empty() && written != text) std::abort();
    // Every line of the file is still there, in its order, but the (at most four) it changed.
    const std::vector<std::string> before = Lines(text), after = Lines(written);
    std::vector<size_t> row(after.size() + 1, 0), next(after.size() + 1, 0);
    for (const std::string& line : before) {
        for (size_t j = 0; j < after.size(); ++j)
            next[j + 1] = line == after[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
        row.swap(next);
    }
    if (row[after.size()] + 4 < before.size()) std::abort();
    return 0;
}
