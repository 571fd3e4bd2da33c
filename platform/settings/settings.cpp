#include "platform/settings/settings.hpp"

#include <cerrno>
#include <cstring>

#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"

namespace orbiline {

namespace {

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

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

std::string SettingsPath() {
    const std::string config = fileio::XdgFolder("XDG_CONFIG_HOME", ".config");
    return config.empty() ? "" : config + "/orbiline/settings.ini";
}

// Only the sections and values FormatSettings writes (and any [keys] lines) are accepted:
// anything else means the file is not ours or was cut short, and it is ignored as a whole.
// [game] and [window]'s fit are set by hand and may stand alone.
WindowSettings ParseSettings(const std::string& text, bool* ok) {
    WindowSettings s;
    *ok = false;
    enum Section { kNone, kWindow, kSound, kKeys, kGame, kBoard } section = kNone;
    bool seen[6] = {};
    bool haveScale = false, haveFullscreen = false, haveVolume = false, haveMute = false;
    bool haveLanguage = false, haveFit = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line == "[window]"  ? kWindow
                      : line == "[sound]" ? kSound
                      : line == "[keys]"  ? kKeys
                      : line == "[game]"  ? kGame
                      : line == "[board]" ? kBoard
                                          : kNone;
            if (section == kNone || seen[section]) return {};
            seen[section] = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (section == kNone || eq == std::string::npos) return {};
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        int n = 0;
        if (section == kKeys) {
            if (key.empty()) return {};
            s.keys.emplace_back(key, value);
        } else if (section == kBoard) {
            std::string& field = key == "url" ? s.boardUrl : s.boardName;
            if ((key != "url" && key != "name") || value.empty() || !field.empty()) return {};
            field = value;
        } else if (section == kGame) {
            if (key != "language" || haveLanguage || (value != "ja" && value != "en")) return {};
            s.language = value;
            haveLanguage = true;
        } else if (section == kWindow && key == "scale" && !haveScale && ParseInt(value, 0, 100, &n)) {
            s.scale = n;
            haveScale = true;
        } else if (section == kWindow && key == "fullscreen" && !haveFullscreen &&
                   ParseInt(value, 0, 1, &n)) {
            s.fullscreen = n == 1;
            haveFullscreen = true;
        } else if (section == kWindow && key == "fit" && !haveFit && (value == "whole" || value == "sharp")) {
            s.sharpFit = value == "sharp";
            haveFit = true;
        } else if (section == kSound && key == "volume" && !haveVolume && ParseInt(value, 0, 100, &n)) {
            s.volume = n;
            haveVolume = true;
        } else if (section == kSound && key == "mute" && !haveMute && ParseInt(value, 0, 1, &n)) {
            s.mute = n == 1;
            haveMute = true;
        } else {
            return {};
        }
    }
    if (!seen[kWindow] && !seen[kSound] && !seen[kKeys] && !seen[kGame] && !seen[kBoard]) return {};
    if (seen[kWindow] && !(haveScale && haveFullscreen) && !(haveFit && !haveScale && !haveFullscreen))
        return {};
    if (seen[kSound] && !(haveVolume && haveMute)) return {};
    if (seen[kGame] && !haveLanguage) return {};
    *ok = true;
    return s;
}

WindowSettings LoadSettings(const std::string& path, std::string* warning) {
    warning->clear();
    if (path.empty()) return {};
    std::string text;
    const fileio::ReadResult read = fileio::ReadFile(path, {kMaxSettingsBytes}, &text);
    if (!read.ok) {
        if (read.openErrno != ENOENT)
            *warning = "cannot read " + path + ": " + read.error + "; using the defaults";
        return {};
    }
    bool ok = false;
    WindowSettings s = ParseSettings(text, &ok);
    if (!ok)
        *warning =
            "ignoring " + path + ": not a settings file this game wrote; it is rewritten at the next change";
    return s;
}

std::string FormatSettings(const WindowSettings& s) {
    std::string text =
        "# Orbiline's settings; rewritten whenever the player changes them.\n[window]\nscale=" +
        std::to_string(s.scale) + "\nfullscreen=" + (s.fullscreen ? "1" : "0") +
        (s.sharpFit ? "\nfit=sharp" : "") + "\n[sound]\nvolume=" + std::to_string(s.volume) +
        "\nmute=" + (s.mute ? "1" : "0") + "\n";
    if (!s.keys.empty()) {
        text += "[keys]\n";
        for (const auto& [action, names] : s.keys) text += action + "=" + names + "\n";
    }
    if (!s.language.empty()) text += "[game]\nlanguage=" + s.language + "\n";
    if (!s.boardUrl.empty() || !s.boardName.empty()) {
        text += "[board]\n";
        if (!s.boardUrl.empty()) text += "url=" + s.boardUrl + "\n";
        if (!s.boardName.empty()) text += "name=" + s.boardName + "\n";
    }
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
    if (!fileio::ReplaceFileAtomically(path, FormatSettings(s), error)) {
        *error = "cannot write " + path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace orbiline
