// What the board keeps: tickets, submitted games and their verdicts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

enum class Mode { Normal, Endless };
std::optional<Mode> parse_mode(std::string_view text);
const char* mode_name(Mode mode);

struct Ticket {
    std::string id;    // 32 lowercase hex digits
    std::string seed;  // 16 lowercase hex digits
    Mode mode = Mode::Normal;
    int64_t issued_ms = 0;  // Unix time in milliseconds
    int64_t expires_ms = 0;
};

enum class Status { Pending, Verified, Rejected };
const char* status_name(Status status);

struct Verdict {
    Status status = Status::Pending;
    std::string reason;  // a rejection's code, empty otherwise
    std::optional<int64_t> frame;
    int64_t score = 0;
    int64_t frames = 0;
    std::string ending;
    std::string inputs;  // hash of the key events, for duplicates
    std::string build;   // the game code that judged
};

struct Game {
    int64_t id = 0;
    std::string name;
    std::string ticket;
    int64_t submitted_ms = 0;
    std::optional<Mode> mode;  // the ticket's, once known
    Verdict verdict;
    int64_t rank = 0;  // verified games only
};

// A submission taken from the queue to verify.
struct Claimed {
    int64_t id = 0;
    std::string ticket;
    int64_t submitted_ms = 0;
    std::string body;
};

struct Entry {
    int64_t id = 0;
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    int64_t frames = 0;
    int64_t submitted_ms = 0;
};

// "2026-12-14T18:04:05Z"
std::string iso_date(int64_t unix_ms);
std::string to_hex(const unsigned char* bytes, size_t count);

}  // namespace board
