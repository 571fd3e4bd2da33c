#include "app/replay/demo.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>

#include "game/fileio/small_file.hpp"
#include "game/render/display.hpp"

namespace orbiline::replay {

// ---- demo files -------------------------------------------------------------------

std::string Printable(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        // Only 0x20..0x7E pass as they are; any other byte becomes four characters, e.g. 0x1B
        // gives c >> 4 = 1 and c & 15 = 11, so "\x1b".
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

// Words are split on spaces and tabs only, and runs of them give no empty words: " a\t b" yields
// {"a", "b"}. The views point into `line`, so its text must outlive them.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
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
    // An empty word is neither a count nor an event frame.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Non-negative decimal integer that fits in int64.
bool ParseCount(std::string_view s, int64_t& out) {
    // The digit check keeps out a '-' that from_chars would take for int64; a number past int64
    // makes from_chars fail, e.g. "9223372036854775808".
    if (!AllDigits(s)) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseSeed(std::string_view s, uint64_t& out) {
    // A lone "-" leaves no digits and is rejected; a negative seed is read as int64 and
    // reinterpreted, so "-1" gives all 64 bits set.
    bool neg = !s.empty() && s[0] == '-';
    std::string_view digits = neg ? s.substr(1) : s;
    if (!AllDigits(digits)) return false;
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
    // strtod needs a NUL-terminated string. The whole copy must be consumed, so "1e" (strtod stops
    // at 'e') and "1.2.3" are rejected.
    std::string copy(s);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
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
    // After the names, any code 0..255 is accepted; "256" is not.
    if (ParseCount(s, v) && v <= 255) {
        key = static_cast<int>(v);
        return true;
    }
    return false;
}

// Exactly `digits` hexadecimal digits.
bool ParseHex(std::string_view s, size_t digits, uint64_t& out) {
    // Both cases are accepted here; LowerHex is the stricter form used for ticket words.
    if (s.size() != digits) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && p == s.data() + s.size();
}

bool LowerHex(std::string_view s, size_t digits) {
    if (s.size() != digits) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

bool ParseTicketId(std::string_view text, std::string* id) {
    // `*id` is left untouched when the word is rejected.
    if (!LowerHex(text, 32)) return false;
    *id = std::string(text);
    return true;
}

bool ParseSeedHex(std::string_view text, uint64_t* seed) {
    return LowerHex(text, 16) && ParseHex(text, 16, *seed);
}

bool ParseMode(std::string_view text, bool* endless) {
    if (text != "normal" && text != "endless") return false;
    *endless = text == "endless";
    return true;
}

std::string SeedHex(uint64_t seed) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s(16, '0');
    // Digits fill from the right and stay zero-padded, e.g. 255 gives "00000000000000ff", the form
    // ParseSeedHex reads back.
    for (int i = 15; i >= 0; --i, seed >>= 4) s[static_cast<size_t>(i)] = kDigits[seed & 15];
    return s;
}

const char* ModeName(bool endless) { return endless ? "endless" : "normal"; }

std::string TicketLine(const RankedTicket& ticket) {
    // The words come out in the order TicketDirective reads them.
    return "ticket " + ticket.id + " " + SeedHex(ticket.seed) + " " + ModeName(ticket.endless);
}

namespace {

// One line of a demo, split into words, and where it stands.
struct Line {
    std::vector<std::string_view> t;
    const std::string& file;
    int number;
    // Copies of the words are taken for messages, since `t` only holds views.
    DemoError Bad(const std::string& why) const { return DemoError(file, number, why); }
    std::string Word(size_t i) const { return std::string(t[i]); }
};

// The demo so far, and the last frame an event named.
struct Parser {
    Demo demo;
    // Starting at 0 lets the first event name any frame.
    int64_t lastFrame = 0;
    int seedLine = 0;      // the line of a `seed`, 0: none
    int languageLine = 0;  // where the language was given, 0 for nowhere yet
};

void SeedLine(Parser& p, const Line& l) {
    // Several `seed` lines are allowed; the last one's value counts and seedLine records that
    // line.
    if (l.t.size() != 2 || !ParseSeed(l.t[1], p.demo.seed)) throw l.Bad("\"seed\" takes one integer");
    if (p.demo.ranked) throw l.Bad("a ranked demo takes its seed from its ticket, not from \"seed\"");
    p.seedLine = l.number;
}

void TicketDirective(Parser& p, const Line& l) {
    RankedTicket t;
    if (l.t.size() != 4 || !ParseTicketId(l.t[1], &t.id) || !ParseSeedHex(l.t[2], &t.seed) ||
        !ParseMode(l.t[3], &t.endless))
        throw l.Bad(
            "\"ticket\" takes the ticket (32 lowercase hexadecimal digits), its seed (16 of them) and "
            "its mode (normal or endless)");
    if (p.demo.ranked) throw l.Bad("a demo names one ticket only");
    // Together with the check in SeedLine, `seed` and `ticket` clash in either order.
    if (p.seedLine)
        throw l.Bad("a ranked demo takes its seed from its ticket, not from \"seed\" (line " +
                    std::to_string(p.seedLine) + ")");
    p.demo.ranked = t;
}

void FramesLine(Parser& p, const Line& l) {
    // A repeated `frames` line replaces the earlier value; the recorder writes one at each
    // periodic sync and at the end, so the last one written counts.
    if (l.t.size() != 2 || !ParseCount(l.t[1], p.demo.frames))
        throw l.Bad("\"frames\" takes one non-negative integer");
}

void RandLine(Parser& p, const Line& l) {
    // A bare `rand` line is accepted and adds nothing.
    for (size_t i = 1; i < l.t.size(); ++i) {
        double r;
        if (!ParseReal(l.t[i], r)) throw l.Bad("\"" + l.Word(i) + "\" is not a decimal number");
        // The negated form also rejects NaN; an overflowing value such as "1e999" becomes infinity
        // and fails the range check.
        if (!(r >= 0 && r < 1)) throw l.Bad("rand value " + l.Word(i) + " is outside [0, 1)");
        // "-0" passes the range check and is stored as plain 0.0.
        p.demo.rands.push_back(r == 0 ? 0.0 : r);  // no negative zero
    }
}

void RecordingLine(Parser& p, const Line& l) {
    int64_t format;
    if (l.t.size() != 3 || !ParseCount(l.t[1], format))
        throw l.Bad("\"recording\" takes a format number and the version that wrote it");
    if (format != kRecordingFormat)
        throw l.Bad("recorded in format " + l.Word(1) + " by orbiline " + l.Word(2) +
                    "; this program reads format " + std::to_string(kRecordingFormat));
    p.demo.recordedBy = l.Word(2);
}

// The same numbers the high-score file holds.
void ScoresLine(Parser& p, const Line& l) {
    std::string table;
    // The words are joined with commas for ParseScoreFile, e.g. "scores 10 20 30" gives
    // "10,20,30"; only exactly three values pass.
    for (size_t i = 1; i < l.t.size(); ++i) table += l.Word(i) + (i + 1 < l.t.size() ? "," : "");
    p.demo.scores = l.t.size() == 4 ? ParseScoreFile(table) : std::nullopt;
    if (!p.demo.scores) throw l.Bad("\"scores\" takes the three high scores, whole numbers");
}

// One language a demo: a second line would leave which one counts to the reader.
void LanguageLine(Parser& p, const Line& l) {
    // ParseLanguage writes the value before the repeat check, but a repeat throws anyway.
    if (l.t.size() != 2 || !ParseLanguage(l.Word(1), &p.demo.language))
        throw l.Bad("\"language\" takes ja or en");
    if (p.languageLine)
        throw l.Bad("a second \"language\" line (the first is line " + std::to_string(p.languageLine) + ")");
    p.languageLine = l.number;
}

void CheckLine(Parser& p, const Line& l) {
    std::vector<StateCheck>& checks = p.demo.checks;
    // Frame and hash start at 0 and are filled by the parse below; the line number is kept for
    // desync messages.
    StateCheck check{0, 0, {}, l.number};
    if (l.t.size() != 3 || !ParseCount(l.t[1], check.frame) || !ParseHex(l.t[2], 16, check.hash))
        throw l.Bad("\"check\" takes a frame number and 16 hexadecimal digits");
    // Frames must strictly increase, so two checks of one frame are rejected too.
    if (!checks.empty() && check.frame <= checks.back().frame)
        throw l.Bad("check for frame " + l.Word(1) + " comes after the check for frame " +
                    std::to_string(checks.back().frame) + ": checks must go forward");
    checks.push_back(check);
}

void FieldsLine(Parser& p, const Line& l) {
    std::vector<StateCheck>& checks = p.demo.checks;
    int64_t frame;
    if (l.t.size() < 3 || !ParseCount(l.t[1], frame))
        throw l.Bad("\"fields\" takes a frame number and one digest per state field");
    // A `fields` line attaches only to the last check, with the same frame and no fields yet;
    // other lines may stand between them.
    if (checks.empty() || checks.back().frame != frame || !checks.back().fields.empty())
        throw l.Bad("\"fields " + l.Word(1) + "\" must follow \"check " + l.Word(1) + "\"");
    for (size_t i = 2; i < l.t.size(); ++i) {
        uint64_t digest;
        if (!ParseHex(l.t[i], 8, digest)) throw l.Bad("\"" + l.Word(i) + "\" is not 8 hexadecimal digits");
        // Eight hexadecimal digits always fit in 32 bits, so the cast loses nothing.
        checks.back().fields.push_back(static_cast<uint32_t>(digest));
    }
}

const struct {
    std::string_view name;
    void (*parse)(Parser&, const Line&);
} kDirectives[] = {
    {"seed", SeedLine},           {"frames", FramesLine}, {"rand", RandLine},
    {"recording", RecordingLine}, {"scores", ScoresLine}, {"language", LanguageLine},
    {"check", CheckLine},         {"fields", FieldsLine}, {"ticket", TicketDirective},
};

// The rest of an event line after "FRAME WHAT".
void NothingMore(const Line& l, DemoEvent&, Demo&) {
    // Only `close` uses this, hence the message names it.
    if (l.t.size() != 2) throw l.Bad("\"close\" takes nothing after it");
}

void OneKey(const Line& l, DemoEvent& ev, Demo&) {
    if (l.t.size() != 3) throw l.Bad("\"" + l.Word(1) + "\" takes one key");
    if (!ParseKey(l.t[2], ev.key))
        throw l.Bad("unknown key \"" + l.Word(2) + "\" (Left Up Right Down Z X C, or a code 0..255)");
}

// A line naming a timer makes the demo say when every timer ticks.
void OneTimer(const Line& l, DemoEvent& ev, Demo& demo) {
    int64_t index;
    if (l.t.size() != 3 || !ParseCount(l.t[2], index) || index < 1 || index > 4)
        throw l.Bad("\"" + l.Word(1) + "\" takes a timer number 1..4");
    // The timer number travels in `key`, 1..4.
    ev.key = static_cast<int>(index);
    // One such line switches the whole demo to scripted timers, including events that came before
    // it.
    demo.scriptedTimers = true;
}

const struct {
    std::string_view name;
    DemoEvent::Kind kind;
    void (*parse)(const Line&, DemoEvent&, Demo&);
} kEvents[] = {
    {"close", DemoEvent::Close, NothingMore},
    {"down", DemoEvent::Down, OneKey},
    {"up", DemoEvent::Up, OneKey},
    {"tick", DemoEvent::Tick, OneTimer},
    {"idle", DemoEvent::Idle, OneTimer},
};

void EventLine(Parser& p, const Line& l) {
    const std::string frameWord = l.Word(0);
    int64_t frame;
    // Only all-digit words reach here, so the parse can fail only by overflow.
    if (!ParseCount(l.t[0], frame)) throw l.Bad("frame number " + frameWord + " is too large");
    // Equal frames are allowed: a frame may hold several events.
    if (frame < p.lastFrame)
        throw l.Bad("frame " + frameWord + " comes after frame " + std::to_string(p.lastFrame) +
                    ": frames must not decrease");
    p.lastFrame = frame;
    // The first word exists, since empty lines never get here.
    if (l.t.size() < 2)
        throw l.Bad("frame " + frameWord +
                    " needs \"down KEY\", \"up KEY\", \"tick N\", \"idle N\" or \"close\"");
    for (const auto& e : kEvents) {
        if (l.t[1] != e.name) continue;
        // The key starts at 0 and is set by the event's parse function.
        DemoEvent ev{frame, e.kind, 0, l.number};
        e.parse(l, ev, p.demo);
        p.demo.events.push_back(ev);
        return;
    }
    throw l.Bad("unknown event \"" + l.Word(1) + "\" (down, up, tick, idle or close)");
}

}  // namespace

Demo ParseDemo(std::string_view text, const std::string& fileName) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
    // A recording is written line by line as the game goes: one cut off (a crash, a power
    // cut) ends in a partial line, which is dropped rather than misread.
    if (text.starts_with(kRecordingMagic) && !text.ends_with('\n')) {
        const size_t lastEol = text.rfind('\n');
        text = lastEol == std::string_view::npos ? std::string_view() : text.substr(0, lastEol + 1);
    }
    Parser p;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        // Every line counts, blank and comment lines too, so error line numbers match the file.
        ++lineNo;
        // Cutting at '#' first also removes a CR that follows a comment; a line without a comment
        // loses its CR just below.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const Line l{Tokens(line), fileName, lineNo};
        if (l.t.empty()) continue;
        // A line whose first word is all digits is an event; anything else must be a directive.
        if (AllDigits(l.t[0])) {
            EventLine(p, l);
            continue;
        }
        const auto* d = std::find_if(std::begin(kDirectives), std::end(kDirectives),
                                     [&](const auto& entry) { return entry.name == l.t[0]; });
        if (d == std::end(kDirectives)) throw l.Bad("unknown directive \"" + l.Word(0) + "\"");
        d->parse(p, l);
    }
    return std::move(p.demo);
}

Demo LoadDemo(const std::string& path) {
    // A FIFO is welcome (a demo piped in); a folder or a device is not a demo.
    std::string text;
    // The text is read whole, up to kMaxDemoBytes, before any of it is parsed.
    const fileio::ReadResult read = fileio::ReadFile(path, {kMaxDemoBytes, true, true}, &text);
    if (read.ok) return ParseDemo(text, path);
    // A failure to open gets its own wording; any other read error is reported as ReadFile gave
    // it.
    if (read.openErrno != 0) throw DemoError(path, 0, "cannot open the demo file: " + read.error);
    throw DemoError(path, 0, read.error);
}

}  // namespace orbiline::replay
