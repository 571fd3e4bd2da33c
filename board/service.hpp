// The board itself: tickets, submissions, the rules that make a verdict, the queue of games
// to verify and its workers. Storage, HTTP and the sandbox come in through interfaces.
#pragma once

#include "board/store.hpp"
#include "board/verifier.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace board {

struct Config {
    int64_t max_body = 16 << 20;
    int64_t max_frames = 240000;
    int64_t ticket_ms = 3 * 3600 * 1000;
    int64_t slack_ms = 5000;
    int64_t frame_ms = 30;
    // A claim this old is taken again: its server died while verifying.
    int64_t stale_claim_ms = 10 * 60 * 1000;
    int64_t poll_ms = 500;
    std::string worker = "board";  // this process, in the claims
};

// The replay's answer (docs/replay.md, --verify).
struct Answer {
    bool verified = false;
    std::string reason;
    std::optional<int64_t> frame;
    int64_t score = 0;
    int64_t frames = 0;
    std::string ending;
    std::string ticket;
    std::optional<Mode> mode;
    std::string inputs;
    std::string build;
};
std::optional<Answer> parse_answer(const std::string& line);

// The verdict of a replayed game: the replay's answer, then the board's own checks of it
// against the ticket (docs/board.md, reason codes).
Verdict rule(const Answer& answer, const Ticket& ticket, int64_t submitted_ms, const Config& config);

class Service {
public:
    using Random = std::function<void(unsigned char*, size_t)>;
    using Clock = std::function<int64_t()>;
    using Log = std::function<void(const std::string&)>;

    Service(Store& store, Verifier& verifier, Config config, Random random, Clock clock, Log log);
    ~Service();

    const Config& config() const { return config_; }
    int64_t now_ms() const { return clock_(); }
    std::string build() const;

    Ticket issue_ticket(Mode mode);
    int64_t submit(const std::string& name, std::string_view body);

    // Verifies the oldest game waiting; false when none was.
    bool verify_next();
    // Judges one claimed game (the ticket spent on the way); its mode set once known.
    Verdict judge(const Claimed& game, std::optional<Mode>& mode);

    void start_workers(int count);
    void stop_workers();

    // Replays every verified game again and stores the new verdicts; lists on `out` the
    // games whose verdict changed. Returns how many changed.
    int reverify(std::ostream& out, bool dry_run);

private:
    void worker_loop();

    Store& store_;
    Verifier& verifier_;
    Config config_;
    Random random_;
    Clock clock_;
    Log log_;
    mutable std::mutex build_mutex_;
    std::string build_;

    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t wakes_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace board
