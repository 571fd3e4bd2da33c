/*
 * Finds, reads, checks and writes the settings file that holds the window's scale and fullscreen
 * choice and an optional game language. SettingsPath picks the file; LoadSettings reads it and
 * hands the text to ParseSettings, which accepts only the layout FormatSettings writes and
 * otherwise yields the defaults. SaveSettings writes FormatSettings' text to a temporary file
 * beside the target and renames it over the old one.
 */
#include "platform/sdl/settings.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fileio/paths.hpp"
#include "fileio/small_file.hpp"

namespace orbiline {

namespace {

// Carriage returns are stripped too, so lines from a CRLF file compare equal; an all-blank line
// gives "".
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Digits only, at most three, so no sign and no overflow: "007" gives 7, while "1000" fails before
// the range check.
bool ParseInt(const std::string& v, int lo, int hi, int* out) {
    if (v.empty() || v.size() > 3) return false;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < lo || n > hi) return false;
    *out = n;
    return true;
}

}  // namespace

// An empty result makes LoadSettings return the defaults and SaveSettings report that there is no
// settings folder.
std::string SettingsPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/orbiline/settings.ini";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.config/orbiline/settings.ini";
    return "";
}

// Only the sections and keys written by FormatSettings are accepted: anything else means
// the file is not ours or was cut short, and it is ignored as a whole. [game] is optional.
WindowSettings ParseSettings(const std::string& text, bool* ok) {
    WindowSettings s;
    *ok = false;
    // Each flag marks a section or key already seen, so a duplicate of either rejects the file.
    bool section = false, haveScale = false, haveFullscreen = false;
    bool gameSection = false, inGame = false, haveLanguage = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        // The last line needs no newline: end is then text.size() and the loop stops.
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line == "[window]") {
            if (section) return {};
            section = true;
            inGame = false;
            continue;
        }
        if (line == "[game]") {
            if (gameSection) return {};
            gameSection = inGame = true;
            continue;
        }
        const size_t eq = line.find('=');
        // A key=value line before any section header, or a line without '=', rejects the file.
        if (!(section || inGame) || eq == std::string::npos) return {};
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        int n = 0;
        if (inGame) {
            // Lines after [game] belong to it until a [window] header; only language=ja or
            // language=en, once, is accepted there.
            if (key != "language" || haveLanguage || (value != "ja" && value != "en")) return {};
            s.language = value;
            haveLanguage = true;
        } else if (key == "scale" && !haveScale && ParseInt(value, 0, 100, &n)) {
            s.scale = n;
            haveScale = true;
        } else if (key == "fullscreen" && !haveFullscreen && ParseInt(value, 0, 1, &n)) {
            s.fullscreen = n == 1;
            haveFullscreen = true;
        } else {
            return {};
        }
    }
    // A file written by hand may hold [game] alone.
    if (section ? !(haveScale && haveFullscreen) : !gameSection) return {};
    if (gameSection && !haveLanguage) return {};
    *ok = true;
    return s;
}

WindowSettings LoadSettings(const std::string& path, std::string* warning) {
    warning->clear();
    if (path.empty()) return {};
    std::string text;
    if (fileio::ReadWholeFile(path, &text) != fileio::WholeRead::kOk) {
        // A missing file is the normal first run and gives no warning; any other read error does.
        if (errno != ENOENT) *warning = "cannot read " + path + ": " + std::strerror(errno) + "; using the defaults";
        return {};
    }
    bool ok = false;
    WindowSettings s = ParseSettings(text, &ok);
    if (!ok) *warning = "ignoring " + path + ": not a settings file this game wrote; it is rewritten at the next change";
    return s;
}

std::string FormatSettings(const WindowSettings& s) {
    std::string text = "# Orbiline's window; rewritten whenever the player changes it.\n[window]\nscale=" +
                       std::to_string(s.scale) + "\nfullscreen=" + (s.fullscreen ? "1" : "0") + "\n";
    if (!s.language.empty()) text += "[game]\nlanguage=" + s.language + "\n";
    return text;
}

bool SaveSettings(const std::string& path, const WindowSettings& s, std::string* error) {
    if (path.empty()) {
        *error = "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    const std::string folder = fileio::ParentOf(path);
    if (!folder.empty() && !fileio::MakeDirectories(folder)) {
        *error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    const std::string text = FormatSettings(s);
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    // fflush and fsync put the bytes on disk before the rename, so the replacing file is complete.
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
                         fsync(fileno(f)) == 0;
    // errno is saved here because fclose may change it; a failed write reports its own error, not
    // fclose's.
    const int writeErr = errno;
    if (std::fclose(f) != 0 || !written) {
        *error = "cannot write " + tmp + ": " + std::strerror(written ? errno : writeErr);
        std::remove(tmp.c_str());
        return false;
    }
    // rename replaces the file in one step: a reader finds the old or the new text, never a
    // partial one.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace orbiline
