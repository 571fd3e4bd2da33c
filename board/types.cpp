/*
 * Converts modes and statuses to and from their text names, and formats Unix milliseconds as UTC
 * ISO 8601 text and bytes as lowercase hex.
 */
#include "board/types.hpp"

#include <ctime>

namespace board {

std::optional<Mode> parse_mode(std::string_view text) {
    if (text == "normal") return Mode::Normal;
    if (text == "endless") return Mode::Endless;
    return std::nullopt;
}

// Any mode other than Normal is named endless.
const char* mode_name(Mode mode) { return mode == Mode::Normal ? "normal" : "endless"; }

const char* status_name(Status status) {
    switch (status) {
        case Status::Pending: return "pending";
        case Status::Verified: return "verified";
        case Status::Rejected: return "rejected";
    }
    // Reached only for a value outside the enum.
    return "pending";
}

std::string iso_date(int64_t unix_ms) {
    // Milliseconds are dropped by the integer division.
    std::time_t t = static_cast<std::time_t>(unix_ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string to_hex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High nibble first: the byte 0xa5 becomes "a5".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace board
