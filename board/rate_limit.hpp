// Per-address token buckets: `burst` requests at once, then one every `every_ms`.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

struct Rate {
    int burst = 30;
    int64_t every_ms = 20000;
};

// "30/20" -> 30 at once, one more every 20 s; false when malformed.
bool parse_rate(const std::string& text, Rate& rate);

class RateLimiter {
public:
    explicit RateLimiter(Rate rate) : rate_(rate) {}
    // 0 when the request may go ahead (and is counted), else the seconds to wait.
    int64_t take(const std::string& address, int64_t now_ms);

private:
    struct Bucket {
        double tokens;
        int64_t at_ms;
    };
    Rate rate_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    int64_t swept_ms_ = 0;
};

}  // namespace board
