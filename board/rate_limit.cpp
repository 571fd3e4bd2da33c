/*
 * Parses a "burst/seconds" rate and keeps one token bucket per address behind a mutex, so take may
 * be called from several threads. take refills the caller's bucket for the time elapsed, then
 * either spends a token or reports a wait in whole seconds. At most once a minute it erases
 * buckets that have refilled to full.
 */
#include "board/rate_limit.hpp"

#include <algorithm>
#include <cstdlib>

namespace board {

// The burst must run exactly up to the slash and lie in 1..1000000; the seconds fill the rest, may
// be fractional and lie in 0..86400, so "5/0.5" gives every_ms 500. Rate is written only on
// success.
bool parse_rate(const std::string& text, Rate& rate) {
    auto slash = text.find('/');
    if (slash == std::string::npos) return false;
    char* end = nullptr;
    long burst = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + slash || burst < 1 || burst > 1000000) return false;
    double seconds = std::strtod(text.c_str() + slash + 1, &end);
    if (*end != '\0' || end == text.c_str() + slash + 1 || !(seconds >= 0) || seconds > 86400) return false;
    rate.burst = static_cast<int>(burst);
    rate.every_ms = static_cast<int64_t>(seconds * 1000);
    return true;
}

int64_t RateLimiter::take(const std::string& address, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    auto refill = [&](Bucket& b) {
        // An every_ms of 0 (from "N/0") refills the bucket to full on each call, so no request
        // ever waits.
        if (rate_.every_ms <= 0) {
            b.tokens = rate_.burst;
        } else if (now_ms > b.at_ms) {
            // Tokens grow by elapsed / every_ms, capped at burst: with 30/20, 10 s since the last
            // take adds 0.5 token.
            b.tokens =
                std::min<double>(rate_.burst, b.tokens + double(now_ms - b.at_ms) / double(rate_.every_ms));
        }
        // at_ms never moves back, so a clock stepping backward neither refills nor rewinds a
        // bucket.
        b.at_ms = std::max(b.at_ms, now_ms);
    };
    // Full buckets hold nothing worth keeping: dropped now and then, so the map stays small.
    if (now_ms - swept_ms_ > 60000) {
        swept_ms_ = now_ms;
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second);
            it = it->second.tokens >= rate_.burst ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, added] = buckets_.try_emplace(address, Bucket{double(rate_.burst), now_ms});
    Bucket& b = it->second;
    refill(b);
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    // The time until the balance reaches 1, rounded up to whole seconds and at least 1: 0.25
    // tokens at 20000 ms each leaves 15000 ms, returned as 15.
    double wait_ms = (1 - b.tokens) * double(rate_.every_ms);
    return std::max<int64_t>(1, static_cast<int64_t>((wait_ms + 999) / 1000));
}

}  // namespace board
