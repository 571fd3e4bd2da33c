/*
 * Runs the queue that judges submitted games and turns a replay's JSON answer into a verdict.
 * submit stores a game and wakes a worker. Each worker thread claims a game from the store, and
 * judge checks and spends its ticket. judge then has the verifier replay the game, parses the
 * answer and applies rule, and finish stores the result. The last build a replay reported is kept
 * under its own mutex and stamped on verdicts that lack one. reverify replays verified games again
 * with the timing check relaxed.
 */
#include "board/service.hpp"

#include "board/recording.hpp"

#include <nlohmann/json.hpp>

#include <ostream>

namespace board {
namespace {

// Only status, reason and frame are set; score and the rest keep their defaults.
Verdict rejected(std::string reason, std::optional<int64_t> frame = std::nullopt) {
    Verdict v;
    v.status = Status::Rejected;
    v.reason = std::move(reason);
    v.frame = frame;
    return v;
}

}  // namespace

std::optional<Answer> parse_answer(const std::string& line) {
    // With exceptions off, bad JSON yields a discarded value that is_object rejects, so a
    // malformed line gives nullopt instead of throwing.
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        Answer a;
        // A missing verdict makes at throw, and the catch below returns nullopt; a verdict other
        // than the two strings also gives nullopt.
        const auto& verdict = json.at("verdict");
        if (verdict == "verified")
            a.verified = true;
        else if (verdict != "rejected")
            return std::nullopt;
        if (json.contains("reason") && json["reason"].is_string())
            a.reason = json["reason"].get<std::string>();
        if (json.contains("frame") && json["frame"].is_number_integer())
            a.frame = json["frame"].get<int64_t>();
        // value throws when score or frames is present but not a number; the catch turns that into
        // nullopt.
        a.score = json.value("score", int64_t{0});
        a.frames = json.value("frames", int64_t{0});
        if (json.contains("ending") && json["ending"].is_string())
            a.ending = json["ending"].get<std::string>();
        if (json.contains("ticket") && json["ticket"].is_string())
            a.ticket = json["ticket"].get<std::string>();
        if (json.contains("mode") && json["mode"].is_string())
            a.mode = parse_mode(json["mode"].get<std::string>());
        if (json.contains("inputs") && json["inputs"].is_string())
            a.inputs = json["inputs"].get<std::string>();
        if (json.contains("build") && json["build"].is_string()) a.build = json["build"].get<std::string>();
        // A rejection without a reason counts as no answer at all.
        if (!a.verified && a.reason.empty()) return std::nullopt;
        return a;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The checks run in order and the first failure sets the reason. Whatever the outcome, score,
// frames, ending, inputs and build are copied from the answer, so a rejected verdict still shows
// what the replay saw.
Verdict rule(const Answer& answer, const Ticket& ticket, int64_t submitted_ms, const Config& config) {
    Verdict v;
    if (!answer.verified) {
        v = rejected(answer.reason, answer.frame);
    } else if (answer.ticket != ticket.id) {
        // The replay read another ticket line than the board did.
        v = rejected("bad_recording");
    } else if (answer.mode != ticket.mode) {
        v = rejected("wrong_mode");
    } else if (answer.ending != "gameover" && answer.ending != "clear") {
        v = rejected("not_finished");
    } else if (answer.frames > config.max_frames) {
        v = rejected("too_long");
    } else if (submitted_ms - ticket.issued_ms < answer.frames * config.frame_ms - config.slack_ms) {
        v = rejected("too_fast");
    } else if (answer.inputs.empty()) {
        v = rejected("bad_recording");
    } else {
        v.status = Status::Verified;
    }
    v.score = answer.score;
    v.frames = answer.frames;
    v.ending = answer.ending;
    v.inputs = answer.inputs;
    v.build = answer.build;
    return v;
}

Service::Service(Store& store, Verifier& verifier, Config config, Random random, Clock clock, Log log)
    : store_(store),
      verifier_(verifier),
      config_(std::move(config)),
      random_(std::move(random)),
      clock_(std::move(clock)),
      log_(std::move(log)) {}

Service::~Service() { stop_workers(); }

std::string Service::build() const {
    // Workers write build_ from other threads, so it is copied under the lock.
    std::lock_guard lock(build_mutex_);
    return build_;
}

// 16 random bytes give the 32-hex-digit id and 8 give the 16-digit seed; the ticket expires
// ticket_ms after issue.
Ticket Service::issue_ticket(Mode mode) {
    unsigned char id[16], seed[8];
    random_(id, sizeof id);
    random_(seed, sizeof seed);
    Ticket t;
    t.id = to_hex(id, sizeof id);
    t.seed = to_hex(seed, sizeof seed);
    t.mode = mode;
    t.issued_ms = clock_();
    t.expires_ms = t.issued_ms + config_.ticket_ms;
    store_.add_ticket(t);
    return t;
}

int64_t Service::submit(const std::string& name, std::string_view body) {
    // The ticket is read here only to index the game; judge() reads it again.
    auto scan = scan_recording(body);
    int64_t id = store_.add_game(name, scan.ticket, clock_(), body);
    {
        std::lock_guard lock(wake_mutex_);
        // The counter lets a worker that was busy when notify_one fired see the change and skip
        // its wait.
        ++wakes_;
    }
    wake_.notify_one();
    return id;
}

// The ticket is spent only after lookup and expiry pass, and before the frame limit and the
// replay, so a game rejected as too_long still uses up its ticket. mode is set as soon as the
// ticket is found, so finish can record it even for a rejection.
Verdict Service::judge(const Claimed& game, std::optional<Mode>& mode) {
    auto scan = scan_recording(game.body);
    if (!scan.text) return rejected("bad_recording");
    if (scan.ticket.empty()) return rejected("not_ranked");
    auto ticket = store_.ticket(scan.ticket);
    if (!ticket) return rejected("unknown_ticket");
    mode = ticket->mode;
    if (game.submitted_ms > ticket->expires_ms) return rejected("expired_ticket");
    if (!store_.spend_ticket(ticket->id, game.id)) return rejected("used_ticket");
    if (scan.frames_huge || scan.frames > config_.max_frames) return rejected("too_long");

    VerifyRequest request;
    request.recording = game.body;
    request.seed = ticket->seed;
    request.mode = ticket->mode;
    request.max_frames = config_.max_frames;
    // With no frames line, the CPU limit is sized for max_frames.
    request.claimed_frames = scan.frames < 0 ? config_.max_frames : scan.frames;
    auto outcome = verifier_.verify(request);
    // A killed or failed replay, like output that is not a valid answer, is logged and rejected as
    // limit_exceeded.
    if (outcome.kind != VerifyOutcome::Answered) {
        log_("game " + std::to_string(game.id) + ": replay " +
             (outcome.kind == VerifyOutcome::Killed ? "killed: " : "failed: ") + outcome.detail);
        return rejected("limit_exceeded");
    }
    auto answer = parse_answer(outcome.output);
    if (!answer) {
        log_("game " + std::to_string(game.id) +
             ": replay answered no verdict: " + outcome.output.substr(0, 200));
        return rejected("limit_exceeded");
    }
    if (!answer->build.empty()) {
        std::lock_guard lock(build_mutex_);
        build_ = answer->build;
    }
    return rule(*answer, *ticket, game.submitted_ms, config_);
}

bool Service::verify_next() {
    int64_t now = clock_();
    // The cutoff now - stale_claim_ms lets a game claimed long ago, by a server that died, be
    // claimed again.
    auto game = store_.claim(config_.worker, now, now - config_.stale_claim_ms);
    if (!game) return false;
    std::optional<Mode> mode;
    Verdict verdict = judge(*game, mode);
    // A rejection made before the replay carries no build, so the last one known is used.
    if (verdict.build.empty()) verdict.build = build();
    // finish may turn a verified verdict into a duplicate, so the log uses what was stored.
    Verdict stored = store_.finish(game->id, mode, verdict);
    log_(
        "game " + std::to_string(game->id) + ": " + status_name(stored.status) +
        (stored.status == Status::Verified ? " score " + std::to_string(stored.score) : " " + stored.reason) +
        " by " + config_.worker);
    return true;
}

void Service::worker_loop() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::lock_guard lock(wake_mutex_);
            if (stopping_) return;
            // seen is read before each attempt, so a submission arriving during verify_next makes
            // the wait below return at once.
            seen = wakes_;
        }
        bool did = false;
        try {
            did = verify_next();
        } catch (const std::exception& e) {
            log_(std::string("worker: ") + e.what());
        }
        // After a game is judged, the loop claims again without waiting.
        if (did) continue;
        std::unique_lock lock(wake_mutex_);
        // Other servers on the same database fill the queue too: look again now and then.
        wake_.wait_for(lock, std::chrono::milliseconds(config_.poll_ms),
                       [&] { return stopping_ || wakes_ != seen; });
    }
}

void Service::start_workers(int count) {
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { worker_loop(); });
}

// stopping_ is set under the lock before notifying, so no worker misses it between its check and
// its wait. Each thread is joined, so this blocks until the current games finish.
void Service::stop_workers() {
    {
        std::lock_guard lock(wake_mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

// Ticket expiry and spending are not checked again. A game counts as unchanged only if it stays
// verified with the same score, frames, ending and inputs.
int Service::reverify(std::ostream& out, bool dry_run) {
    int changed = 0;
    for (int64_t id : store_.verified_ids()) {
        auto before = store_.game(id);
        auto body = store_.body(id);
        if (!before || !body) continue;
        Claimed game{id, before->ticket, before->submitted_ms, *body};
        // The board's checks of the ticket were made when the game came in; only the replay
        // is asked again.
        auto scan = scan_recording(game.body);
        auto ticket = scan.text ? store_.ticket(scan.ticket) : std::nullopt;
        Verdict after;
        if (!ticket) {
            after = rejected("unknown_ticket");
        } else {
            VerifyRequest request;
            request.recording = game.body;
            request.seed = ticket->seed;
            request.mode = ticket->mode;
            request.max_frames = config_.max_frames;
            request.claimed_frames = scan.frames < 0 ? config_.max_frames : scan.frames;
            auto outcome = verifier_.verify(request);
            std::optional<Answer> answer;
            if (outcome.kind == VerifyOutcome::Answered) answer = parse_answer(outcome.output);
            if (!answer) {
                after = rejected("limit_exceeded");
            } else {
                Config lenient = config_;
                // Half of INT64_MAX makes too_fast impossible while keeping the subtraction in
                // rule from overflowing.
                lenient.slack_ms = INT64_MAX / 2;
                after = rule(*answer, *ticket, game.submitted_ms, lenient);
                if (!answer->build.empty()) {
                    std::lock_guard lock(build_mutex_);
                    build_ = answer->build;
                }
            }
        }
        if (after.build.empty()) after.build = build();
        const Verdict& b = before->verdict;
        bool same = after.status == Status::Verified && after.score == b.score && after.frames == b.frames &&
                    after.ending == b.ending && after.inputs == b.inputs;
        if (!same) {
            ++changed;
            out << id << " " << before->name << ": verified, score " << b.score << ", " << b.frames
                << " frames -> ";
            if (after.status == Status::Verified)
                out << "verified, score " << after.score << ", " << after.frames << " frames";
            else
                out << "rejected " << after.reason;
            if (after.frame) out << " at frame " << *after.frame;
            out << " (build " << after.build << ")\n";
        }
        if (!dry_run) {
            // An unchanged game keeps its old verdict but takes the new build, so every game is
            // written unless dry_run.
            if (same) {
                Verdict kept = b;
                kept.build = after.build;
                store_.replace_verdict(id, kept);
            } else {
                store_.replace_verdict(id, after);
            }
        }
    }
    return changed;
}

}  // namespace board
