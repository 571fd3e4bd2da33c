/*
 * Turns a demo's text into a Demo: each line is split into blank-separated words, a '#' starts a
 * comment, and the first word picks a directive or, when it is all digits, a frame event. Any
 * malformed line throws a DemoError naming the file and line, so a demo is either read whole or
 * refused. LoadDemo reads the file and hands its text to ParseDemo; Printable escapes the file's
 * words quoted in error text.
 */
#include "replay/demo.hpp"

#include <charconv>
#include <cstdlib>

#include "fileio/small_file.hpp"
#include "render/display.hpp"

namespace orbiline::replay {

// ---- demo files -------------------------------------------------------------------

std::string Printable(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        // Only printable ASCII passes; every other byte, a tab or a NUL included, becomes four
        // characters such as "\x09".
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The message quotes words of the file: what a terminal would act on, or a NUL that would
// cut the line short, is shown escaped.
DemoError::DemoError(const std::string& f, int l, const std::string& message)
    : std::runtime_error(f + (l > 0 ? ":" + std::to_string(l) : std::string()) + ": " + Printable(message)),
      file(f),
      line(l) {}

namespace {

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    // Runs of spaces and tabs collapse, so no empty word is produced and a blank line yields none.
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool AllDigits(std::string_view s) {
    // Empty text and signs are refused, so callers get plain digits only.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Non-negative decimal integer that fits in int64.
bool ParseCount(std::string_view s, int64_t& out) {
    if (!AllDigits(s)) return false;
    // Digits beyond the int64 range make from_chars report out of range, so the count is refused
    // rather than wrapped.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseSeed(std::string_view s, uint64_t& out) {
    bool neg = !s.empty() && s[0] == '-';
    std::string_view digits = neg ? s.substr(1) : s;
    if (!AllDigits(digits)) return false;
    // A negative seed is read as int64 and converted modulo 2^64: "-1" becomes
    // 18446744073709551615. A positive seed may use the full uint64 range.
    if (neg) {
        int64_t v;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || p != s.data() + s.size()) return false;
        out = static_cast<uint64_t>(v);
        return true;
    }
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && p == digits.data() + digits.size();
}

// A decimal real: digits, point, exponent and signs only (no hex, inf or nan).
bool ParseReal(std::string_view s, double& out) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    // strtod needs a terminated string, which a string_view does not promise; the filter above
    // keeps out "inf", "nan" and hex.
    std::string copy(s);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    // The whole word must be consumed: "1e" reads only "1" and is refused.
    return end == copy.c_str() + copy.size();
}

bool ParseKey(std::string_view s, int& key) {
    static const struct {
        const char* name;
        int code;
    } kNames[] = {
        {"Left", VK_LEFT}, {"Up", VK_UP}, {"Right", VK_RIGHT}, {"Down", VK_DOWN},
        {"Z", VK_Z},       {"X", VK_X},   {"C", VK_C},
    };
    for (const auto& n : kNames)
        if (s == n.name) {
            key = n.code;
            return true;
        }
    int64_t v;
    // Names are tried first; otherwise a plain code 0..255 is taken as given.
    if (ParseCount(s, v) && v <= 255) {
        key = static_cast<int>(v);
        return true;
    }
    return false;
}

// Exactly `digits` hexadecimal digits.
bool ParseHex(std::string_view s, size_t digits, uint64_t& out) {
    // The width is exact, not a maximum: "ff" is refused where 8 digits are asked for.
    if (s.size() != digits) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

Demo ParseDemo(std::string_view text, const std::string& fileName) {
    Demo demo;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
    // A recording is written line by line as the game goes: one cut off (a crash, a power
    // cut) ends in a partial line, which is dropped rather than misread.
    if (text.starts_with(kRecordingMagic) && !text.ends_with('\n')) {
        // Only a recording is trimmed this way; a hand-written demo without a final newline keeps
        // its last line. Everything up to and including the last newline is kept, or nothing when
        // there is none.
        const size_t lastEol = text.rfind('\n');
        text = lastEol == std::string_view::npos ? std::string_view() : text.substr(0, lastEol + 1);
    }
    int lineNo = 0;
    int64_t lastFrame = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        // Every line counts, blank and comment-only ones too, so error numbers match the file.
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        // CRLF text reads the same as LF text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> t = Tokens(line);
        if (t.empty()) continue;
        // bad only builds the error; each check throws it itself.
        auto bad = [&](const std::string& why) { return DemoError(fileName, lineNo, why); };
        const std::string head(t[0]);

        if (head == "seed") {
            if (t.size() != 2 || !ParseSeed(t[1], demo.seed)) throw bad("\"seed\" takes one integer");
        } else if (head == "frames") {
            if (t.size() != 2 || !ParseCount(t[1], demo.frames))
                throw bad("\"frames\" takes one non-negative integer");
        } else if (head == "rand") {
            // Any number of values per line, none included; each joins the queue in file order.
            for (size_t i = 1; i < t.size(); ++i) {
                double r;
                if (!ParseReal(t[i], r)) throw bad("\"" + std::string(t[i]) + "\" is not a decimal number");
                if (!(r >= 0 && r < 1)) throw bad("rand value " + std::string(t[i]) + " is outside [0, 1)");
                // -0.0 passes the range check because it equals 0, and is stored as +0.0.
                demo.rands.push_back(r == 0 ? 0.0 : r);  // no negative zero
            }
        } else if (head == "recording") {
            int64_t format;
            if (t.size() != 3 || !ParseCount(t[1], format))
                throw bad("\"recording\" takes a format number and the version that wrote it");
            // A recording in any other format is refused outright rather than replayed.
            if (format != kRecordingFormat)
                throw bad("recorded in format " + std::string(t[1]) + " by orbiline " + std::string(t[2]) +
                          "; this program reads format " + std::to_string(kRecordingFormat));
            demo.recordedBy = std::string(t[2]);
        } else if (head == "scores") {
            // The same numbers the high-score file holds.
            std::string table;
            // The words are joined with commas and read by the high-score parser: "scores 10 5 1"
            // becomes "10,5,1".
            for (size_t i = 1; i < t.size(); ++i) table += std::string(t[i]) + (i + 1 < t.size() ? "," : "");
            // Any word count other than three is refused before parsing.
            demo.scores = t.size() == 4 ? ParseScoreFile(table) : std::nullopt;
            if (!demo.scores) throw bad("\"scores\" takes the three high scores, whole numbers");
        } else if (head == "language") {
            if (t.size() != 2 || !ParseLanguage(std::string(t[1]), &demo.language))
                throw bad("\"language\" takes ja or en");
        } else if (head == "check") {
            StateCheck check{0, 0, {}, lineNo};
            if (t.size() != 3 || !ParseCount(t[1], check.frame) || !ParseHex(t[2], 16, check.hash))
                throw bad("\"check\" takes a frame number and 16 hexadecimal digits");
            // Check frames must rise strictly, so two checks for one frame are refused.
            if (!demo.checks.empty() && check.frame <= demo.checks.back().frame)
                throw bad("check for frame " + std::string(t[1]) + " comes after the check for frame " +
                          std::to_string(demo.checks.back().frame) + ": checks must go forward");
            demo.checks.push_back(check);
        } else if (head == "fields") {
            int64_t frame;
            if (t.size() < 3 || !ParseCount(t[1], frame))
                throw bad("\"fields\" takes a frame number and one digest per state field");
            // Fields attach only to the latest check, and only once: it must be for the same frame
            // and have no fields yet.
            if (demo.checks.empty() || demo.checks.back().frame != frame ||
                !demo.checks.back().fields.empty())
                throw bad("\"fields " + std::string(t[1]) + "\" must follow \"check " + std::string(t[1]) +
                          "\"");
            for (size_t i = 2; i < t.size(); ++i) {
                uint64_t digest;
                if (!ParseHex(t[i], 8, digest))
                    throw bad("\"" + std::string(t[i]) + "\" is not 8 hexadecimal digits");
                // At least one digest is required; each is exactly 8 hex digits, so it fits 32
                // bits.
                demo.checks.back().fields.push_back(static_cast<uint32_t>(digest));
            }
        } else if (AllDigits(t[0])) {
            int64_t frame;
            // All digits can still overflow int64, hence this separate message.
            if (!ParseCount(t[0], frame)) throw bad("frame number " + head + " is too large");
            // Equal frames are allowed, so several events on one frame keep their file order;
            // lastFrame starts at 0, the title.
            if (frame < lastFrame)
                throw bad("frame " + head + " comes after frame " + std::to_string(lastFrame) +
                          ": frames must not decrease");
            lastFrame = frame;
            if (t.size() < 2)
                throw bad("frame " + head +
                          " needs \"down KEY\", \"up KEY\", \"tick N\", \"idle N\" or \"close\"");
            const std::string what(t[1]);
            // Close is the default kind and the branches below replace it; for tick and idle the
            // key field holds the timer number.
            DemoEvent ev{frame, DemoEvent::Close, 0, lineNo};
            if (what == "close") {
                if (t.size() != 2) throw bad("\"close\" takes nothing after it");
            } else if (what == "down" || what == "up") {
                ev.kind = what == "down" ? DemoEvent::Down : DemoEvent::Up;
                if (t.size() != 3) throw bad("\"" + what + "\" takes one key");
                if (!ParseKey(t[2], ev.key))
                    throw bad("unknown key \"" + std::string(t[2]) +
                              "\" (Left Up Right Down Z X C, or a code 0..255)");
            } else if (what == "tick" || what == "idle") {
                ev.kind = what == "tick" ? DemoEvent::Tick : DemoEvent::Idle;
                int64_t index;
                if (t.size() != 3 || !ParseCount(t[2], index) || index < 1 || index > 4)
                    throw bad("\"" + what + "\" takes a timer number 1..4");
                ev.key = static_cast<int>(index);
                // A single tick or idle line marks the whole demo as driving its timers by script.
                demo.scriptedTimers = true;
            } else {
                throw bad("unknown event \"" + what + "\" (down, up, tick, idle or close)");
            }
            demo.events.push_back(ev);
        } else {
            throw bad("unknown directive \"" + head + "\"");
        }
    }
    return demo;
}

Demo LoadDemo(const std::string& path) {
    // A FIFO is welcome (a demo piped in); a folder or a device is not a demo.
    std::string text;
    const fileio::ReadResult read = fileio::ReadFile(path, {kMaxDemoBytes, true, true}, &text);
    if (read.ok) return ParseDemo(text, path);
    if (read.openErrno != 0) throw DemoError(path, 0, "cannot open the demo file: " + read.error);
    throw DemoError(path, 0, read.error);
}

}  // namespace orbiline::replay
