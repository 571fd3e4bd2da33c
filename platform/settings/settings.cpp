/*
 * Reads and writes the player's settings file, an INI-like text of sections and key=value lines.
 * Parse splits the text into lines, records each line's kind and section, fills WindowSettings
 * from the known fields (the first line of a field counts), keeps [keys] entries in file order and
 * collects warnings. UpdateSettingsText parses the old text again and changes only the lines whose
 * values differ, adding missing ones after their section's last entry or in new sections at the
 * end, so the player's comments and unknown lines survive. SaveSettings reads the old file,
 * updates it, checks the size and replaces the file in one step.
 */
#include "platform/settings/settings.hpp"

#include <cerrno>
#include <cstring>

#include "game/fileio/paths.hpp"
#include "game/fileio/printable.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"

namespace orbiline {

namespace {

// Strips spaces, tabs and '\r', so files with CRLF endings read the same; a line of blanks becomes
// empty.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Only plain digits, one to three of them, so there is no sign and no overflow (at most 999):
// "007" gives 7, "-1" and "1000" fail. *out is left unchanged on failure.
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

// kNone holds the lines before any header; kOther is a header this game does not know.
enum Section { kNone, kWindow, kSound, kKeys, kGame, kBoard, kOther };
// Indexed by Section. The header match tries only the five known names, so the empty names are
// never matched: "[]" is kOther.
const char* const kSectionNames[] = {"", "window", "sound", "keys", "game", "board", ""};

// The entries the game owns, one value each.
enum Field { kScale, kFullscreen, kFit, kVolume, kMute, kLanguage, kBoardUrl, kBoardName, kFieldCount };
struct FieldInfo {
    Section section;
    const char* key;
    const char* expects;
};
// Indexed by Field; `expects` only fills warnings. UpdateSettingsText adds missing fields in this
// order.
constexpr FieldInfo kFields[kFieldCount] = {
    {kWindow, "scale", "a whole number 0 to 100"},
    {kWindow, "fullscreen", "0 or 1"},
    {kWindow, "fit", "whole or sharp"},
    {kSound, "volume", "a whole number 0 to 100"},
    {kSound, "mute", "0 or 1"},
    {kGame, "language", "ja or en"},
    {kBoard, "url", "an address"},
    {kBoard, "name", "a name"},
};

// A rejected value returns false and leaves the field as it was, so the default stays; the comma
// expressions assign and then yield true.
bool Take(Field f, const std::string& v, WindowSettings* s) {
    int n = 0;
    switch (f) {
        case kScale: return ParseInt(v, 0, 100, &n) && (s->scale = n, true);
        case kFullscreen: return ParseInt(v, 0, 1, &n) && (s->fullscreen = n == 1, true);
        case kFit: return (v == "whole" || v == "sharp") && (s->sharpFit = v == "sharp", true);
        case kVolume: return ParseInt(v, 0, 100, &n) && (s->volume = n, true);
        case kMute: return ParseInt(v, 0, 1, &n) && (s->mute = n == 1, true);
        case kLanguage: return (v == "ja" || v == "en") && (s->language = v, true);
        case kBoardUrl: return !v.empty() && (s->boardUrl = v, true);
        case kBoardName: return !v.empty() && (s->boardName = v, true);
        default: return false;
    }
}

// The text a field is written as. Language and board give "" when unset, and UpdateSettingsText
// never writes an empty value.
std::string ValueOf(Field f, const WindowSettings& s) {
    switch (f) {
        case kScale: return std::to_string(s.scale);
        case kFullscreen: return s.fullscreen ? "1" : "0";
        case kFit: return s.sharpFit ? "sharp" : "whole";
        case kVolume: return std::to_string(s.volume);
        case kMute: return s.mute ? "1" : "0";
        case kLanguage: return s.language;
        case kBoardUrl: return s.boardUrl;
        case kBoardName: return s.boardName;
        default: return "";
    }
}

// Words naming what a rejected value falls back to; numbers and flags show WindowSettings{}'s own
// value.
std::string DefaultName(Field f) {
    switch (f) {
        case kLanguage: return "Japanese";
        case kBoardUrl: return "no board";
        case kBoardName: return "no name";
        default: return "the default, " + ValueOf(f, WindowSettings{}) + ",";
    }
}

// One line of the file as read.
struct Line {
    std::string raw;  // as in the file, without its '\n'
    // Comment lines stay kBlank, so sectionEnd does not count them; kBad is any other line without
    // effect.
    enum Kind { kBlank, kHeader, kEntry, kBad } kind = kBlank;
    Section section = kNone;  // the header's, or the section the line is in
    std::string key, value;
    bool dropped = false;  // left out of a rewrite
};

// "scale=2   # mine": a comment after a value starts with a blank, then # or ;, then a blank
// (a key may be called "#").
std::string WithoutComment(const std::string& value) {
    // A '#' or ';' at either end is never a comment, since a blank must stand on both sides: "2 #
    // mine" gives "2", while "a#b" and "x #" stay whole.
    for (size_t i = 1; i + 1 < value.size(); ++i)
        if ((value[i] == '#' || value[i] == ';') && (value[i - 1] == ' ' || value[i - 1] == '\t') &&
            (value[i + 1] == ' ' || value[i + 1] == '\t'))
            return Trim(value.substr(0, i));
    return value;
}

struct Parsed {
    std::vector<Line> lines;
    bool endsWithNewline = true;
    WindowSettings settings;
    int fieldLine[kFieldCount];  // index of the line that counts, -1 for none
};

Parsed Parse(const std::string& text, const std::string& name, std::vector<std::string>* warnings) {
    Parsed p;
    std::fill(std::begin(p.fieldLine), std::end(p.fieldLine), -1);
    // Kept so that a rewrite leaves out the final newline when the file had none.
    p.endsWithNewline = text.empty() || text.back() == '\n';
    Section section = kNone;
    auto warn = [&](size_t index, const std::string& what) {
        if (warnings) warnings->push_back(name + ":" + std::to_string(index + 1) + ": " + what);
    };
    // A final '\n' adds no empty line, because the loop stops at the text's end.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Line l;
        l.raw = text.substr(start, end - start);
        start = end + 1;
        const size_t index = p.lines.size();
        std::string line = Trim(l.raw);
        // Only `line` loses the BOM; raw keeps it, so a rewrite writes it back.
        if (index == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = Trim(line.substr(3));  // an editor's BOM
        l.section = section;
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            p.lines.push_back(std::move(l));
            continue;
        }
        if (line[0] == '[') {
            // A header without its closing ']' compares as "" and so becomes kOther: "[window" is
            // unknown.
            const std::string inside = line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : "";
            section = kOther;
            for (Section s : {kWindow, kSound, kKeys, kGame, kBoard})
                if (inside == kSectionNames[s]) section = s;
            if (section == kOther)
                warn(index, "\"" + fileio::Printable(line) +
                                "\" is not a section this game reads; its lines are ignored");
            l.kind = Line::kHeader;
            l.section = section;
            p.lines.push_back(std::move(l));
            continue;
        }
        const size_t eq = line.find('=');
        l.kind = Line::kBad;
        if (section == kOther) {
            p.lines.push_back(std::move(l));  // said once, at its header
            continue;
        }
        if (eq == std::string::npos) {
            warn(index, "\"" + fileio::Printable(line) + "\" is not a \"key = value\" line; ignored");
            p.lines.push_back(std::move(l));
            continue;
        }
        if (section == kNone) {
            warn(index, "\"" + fileio::Printable(line) + "\" comes before any section; ignored");
            p.lines.push_back(std::move(l));
            continue;
        }
        l.key = Trim(line.substr(0, eq));
        l.value = WithoutComment(Trim(line.substr(eq + 1)));
        // Every entry is kept in order, repeats and empty values included; only an empty action is
        // refused.
        if (section == kKeys) {
            if (l.key.empty()) {
                warn(index, "[keys]: an entry without an action; ignored");
            } else {
                l.kind = Line::kEntry;
                p.settings.keys.emplace_back(l.key, l.value);
            }
            p.lines.push_back(std::move(l));
            continue;
        }
        int field = -1;
        for (int f = 0; f < kFieldCount; ++f)
            if (kFields[f].section == section && l.key == kFields[f].key) field = f;
        const std::string where = "[" + std::string(kSectionNames[section]) + "] " + fileio::Printable(l.key);
        if (field < 0) {
            warn(index, where + ": no such setting; ignored");
        } else {
            l.kind = Line::kEntry;
            const FieldInfo& info = kFields[field];
            // fieldLine is set before Take, so a first line with a rejected value still counts and
            // later lines for that field are ignored.
            if (p.fieldLine[field] >= 0) {
                warn(index, where + " is given again; the first one, line " +
                                std::to_string(p.fieldLine[field] + 1) + ", counts");
            } else {
                p.fieldLine[field] = static_cast<int>(index);
                if (!Take(static_cast<Field>(field), l.value, &p.settings))
                    warn(index, where + " = " + fileio::Printable(l.value) + ": wants " + info.expects +
                                    "; " + DefaultName(static_cast<Field>(field)) + " is used");
            }
        }
        p.lines.push_back(std::move(l));
    }
    return p;
}

}  // namespace

// An empty path means there is no folder; LoadSettings then gives the defaults and SaveSettings
// fails.
std::string SettingsPath() {
    const std::string config = fileio::XdgFolder("XDG_CONFIG_HOME", ".config");
    return config.empty() ? "" : config + "/orbiline/settings.ini";
}

WindowSettings ParseSettings(const std::string& text, const std::string& name,
                             std::vector<std::string>* warnings) {
    return Parse(text, name, warnings).settings;
}

// ok is false on any warning, even one about a setting that is unknown but harmless.
WindowSettings ParseSettings(const std::string& text, bool* ok) {
    std::vector<std::string> warnings;
    WindowSettings s = ParseSettings(text, "settings.ini", &warnings);
    *ok = warnings.empty();
    return s;
}

// A missing file is silent (a first run). warnings must not be null when the file exists but
// cannot be read.
WindowSettings LoadSettings(const std::string& path, std::vector<std::string>* warnings) {
    if (path.empty()) return {};
    std::string text;
    const fileio::ReadResult read = fileio::ReadFile(path, {kMaxSettingsBytes}, &text);
    if (!read.ok) {
        if (read.openErrno != ENOENT)
            warnings->push_back("cannot read " + path + ": " + read.error + "; using the defaults");
        return {};
    }
    return ParseSettings(text, path, warnings);
}

// A fresh file: the window and sound values are always written, fit only when sharp, and the keys,
// game and board sections only when they hold something.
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

// A field line that changes is replaced whole, losing its indentation and its trailing comment. A
// field absent from the file is compared with the defaults that Parse left in place, so it is
// added only when it differs from them.
std::string UpdateSettingsText(const std::string& text, const WindowSettings& s) {
    if (text.empty()) return FormatSettings(s);
    Parsed p = Parse(text, "", nullptr);
    // Lines to add after a line (by index; -1: at the end, in new sections).
    std::vector<std::vector<std::string>> after(p.lines.size());
    // Indexed by Section; kOther is its size, so kNone through kBoard have room.
    std::vector<std::string> atEnd[kOther];
    // Only the section's first header counts. Example: "[window]", "scale=2", "", "# note",
    // "[sound]" gives 1, so new window lines go after scale=2, ahead of the blank line and the
    // comment.
    auto sectionEnd = [&](Section section) -> int {  // the last line of its first block
        int last = -1;
        bool in = false;
        for (size_t i = 0; i < p.lines.size(); ++i) {
            const Line& l = p.lines[i];
            if (l.kind == Line::kHeader) {
                if (in) break;
                in = l.section == section;
                if (in) last = static_cast<int>(i);
            } else if (in && l.kind != Line::kBlank) {
                last = static_cast<int>(i);
            }
        }
        return last;
    };
    auto add = [&](Section section, const std::string& line) {
        const int at = sectionEnd(section);
        (at >= 0 ? after[static_cast<size_t>(at)] : atEnd[section]).push_back(line);
    };
    for (int f = 0; f < kFieldCount; ++f) {
        const Field field = static_cast<Field>(f);
        const std::string want = ValueOf(field, s);
        if (want == ValueOf(field, p.settings) || want.empty()) continue;
        const std::string line = std::string(kFields[f].key) + "=" + want;
        if (p.fieldLine[f] >= 0)
            p.lines[static_cast<size_t>(p.fieldLine[f])].raw = line;
        else
            add(kFields[f].section, line);
    }
    // Compared as a whole, pairs in order. Every key entry is dropped, later [keys] sections
    // included, and all the pairs go directly after the first [keys] header, ahead of anything
    // already added there; comments in those sections stay.
    if (s.keys != p.settings.keys) {
        // The keys are written as a whole where the first [keys] section was.
        const int header = [&] {
            for (size_t i = 0; i < p.lines.size(); ++i)
                if (p.lines[i].kind == Line::kHeader && p.lines[i].section == kKeys)
                    return static_cast<int>(i);
            return -1;
        }();
        std::vector<std::string> keys;
        for (const auto& [action, names] : s.keys) keys.push_back(action + "=" + names);
        for (Line& l : p.lines)
            if (l.section == kKeys && l.kind == Line::kEntry) l.dropped = true;
        if (header >= 0)
            after[static_cast<size_t>(header)].insert(after[static_cast<size_t>(header)].begin(),
                                                      keys.begin(), keys.end());
        else
            atEnd[kKeys] = keys;
    }
    std::string out;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (!p.lines[i].dropped) {
            out += p.lines[i].raw;
            // A dropped line writes nothing. Each kept line gets its '\n' unless it is the last
            // and the file ended without one.
            if (i + 1 < p.lines.size() || p.endsWithNewline) out += '\n';
        }
        for (const std::string& line : after[i]) {
            // An added line may follow a last line that had no '\n'.
            if (!out.empty() && out.back() != '\n') out += '\n';
            out += line + "\n";
        }
    }
    // New sections are appended in a fixed order: window, sound, keys, game, board.
    for (Section section : {kWindow, kSound, kKeys, kGame, kBoard}) {
        if (atEnd[section].empty()) continue;
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += "[" + std::string(kSectionNames[section]) + "]\n";
        for (const std::string& line : atEnd[section]) out += line + "\n";
    }
    return out;
}

// The old file is read first so its other lines survive. Any read error except a missing file
// stops the save rather than overwrite lines it could not keep. error must not be null.
bool SaveSettings(const std::string& path, const WindowSettings& s, std::string* error) {
    if (path.empty()) {
        *error = "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::string old;
    const fileio::ReadResult read = fileio::ReadFile(path, {kMaxSettingsBytes}, &old);
    if (!read.ok && read.openErrno != ENOENT) {
        *error = "cannot read " + path + " to keep its lines: " + read.error;
        return false;
    }
    const std::string text = UpdateSettingsText(old, s);
    // A file larger than LoadSettings accepts would fail to load next time, so it is not written
    // at all.
    if (text.size() > kMaxSettingsBytes) {
        *error = "not writing " + path + ": it would be " + std::to_string(text.size()) +
                 " bytes, more than the game reads back (" + std::to_string(kMaxSettingsBytes) + ")";
        return false;
    }
    const std::string folder = fileio::ParentOf(path);
    if (!folder.empty() && !fileio::MakeDirectories(folder)) {
        *error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    // ReplaceFileAtomically fills *error itself; here only the path is put before it.
    if (!fileio::ReplaceFileAtomically(path, text, error)) {
        *error = "cannot write " + path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace orbiline
