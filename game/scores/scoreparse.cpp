// Parsing, formatting and ranking of the high-score table. No I/O here: the fuzz target
// compiles this file on its own.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "game/scores/scorefile.hpp"

namespace orbiline {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) ++pos_;
    }
    void SkipBlanksAndLineEnds() {
        while (!AtEnd() && (IsBlank(Peek()) || IsLineEnd(Peek()))) ++pos_;
    }

    // Sign and digits, within int32; the next character must not continue the token.
    std::optional<int32_t> Number() {
        bool negative = false;
        if (!AtEnd() && (Peek() == '-' || Peek() == '+')) {
            negative = Peek() == '-';
            ++pos_;
        }
        if (AtEnd() || !IsDigit(Peek())) return std::nullopt;
        // Accumulate as a negative magnitude so that INT32_MIN fits.
        int64_t value = 0;
        const int64_t limit = negative ? int64_t{std::numeric_limits<int32_t>::min()}
                                       : -int64_t{std::numeric_limits<int32_t>::max()};
        while (!AtEnd() && IsDigit(Peek())) {
            value = value * 10 - (Peek() - '0');
            if (value < limit) return std::nullopt;
            ++pos_;
        }
        return static_cast<int32_t>(negative ? value : -value);
    }

    // After a number's trailing blanks: a comma or a line end, consumed.
    bool Separator() {
        if (AtEnd()) return false;
        char c = Peek();
        if (c == ',' || IsLineEnd(c)) {
            ++pos_;
            return true;
        }
        return false;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<ScoreTable> ParseScoreFile(std::string_view text) {
    Reader in(text);
    ScoreTable table{};
    for (int i = 0; i < 3; ++i) {
        // A comma right before this number was the separator; a second one is an empty field.
        in.SkipBlanksAndLineEnds();
        std::optional<int32_t> n = in.Number();
        if (!n) return std::nullopt;
        table[static_cast<size_t>(i)] = *n;
        in.SkipBlanks();
        if (i < 2) {
            if (!in.Separator()) return std::nullopt;
        } else if (!in.AtEnd() && !in.Separator()) {
            return std::nullopt;
        }
    }
    return table;
}

std::string FormatScoreFile(const ScoreTable& table) {
    return std::to_string(table[0]) + "," + std::to_string(table[1]) + "," + std::to_string(table[2]) +
           "\r\n";
}

ScoreTable RankScore(ScoreTable t, int32_t score) {
    if (score > t[0]) {
        t[2] = t[1];
        t[1] = t[0];
        t[0] = score;
    } else if (score > t[1]) {
        t[2] = t[1];
        t[1] = score;
    } else if (score > t[2]) {
        t[2] = score;
    }
    return t;
}

}  // namespace orbiline
