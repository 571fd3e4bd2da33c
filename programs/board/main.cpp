// orbiline-board: the scoreboard server (docs/board.md), and `reverify` after an upgrade.
#include "board/service.hpp"
#include "platform/http/server.hpp"
#include "platform/sandbox/sandbox.hpp"
#include "platform/store/open_store.hpp"
#include "programs/cli.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

namespace cli = orbiline::cli;

// Each option is given as name, value placeholder and help text; the closing text is extra help
// for the reverify command.
const cli::Program program{
    "orbiline-board",
    "[reverify]",
    "Keep an online scoreboard of ranked games, each replayed by the server before it is ranked.",
    {
        {"--db", "DB", "the database: an SQLite file (created when absent) or postgresql://..."},
        {"--listen", "ADDRESS:PORT", "where to serve HTTP (default 127.0.0.1:8080; port 0: any free port)"},
        {"--site", "DIR", "also serve the files of DIR at / (the browser build)"},
        {"--trusted-proxy", "ADDRESSES",
         "reverse proxies (comma-separated) whose X-Forwarded-For names the client"},
        {"--workers", "N", "verifying threads (default: the number of cores; 0: serve only)"},
        {"--replay", "PROGRAM",
         "the verifier (default: orbiline-verify, else orbiline-replay, beside this program)"},
        {"--scratch", "DIR", "where the verifier's scratch folders go (default: $TMPDIR or /tmp)"},
        {"--max-body", "BYTES", "the largest recording accepted (default 16777216)"},
        {"--max-frames", "N", "the longest game accepted, in frames (default 240000)"},
        {"--ticket-lifetime", "SECONDS", "how long a ticket stays good (default 10800)"},
        {"--slack-ms", "MS", "how much faster than its own length a game may arrive (default 5000)"},
        {"--ticket-rate", "N/SECONDS",
         "tickets per address: N at once, then one every SECONDS (default 30/20)"},
        {"--submit-rate", "N/SECONDS", "submissions per address, likewise (default 30/20)"},
        {"--connections", "N", "connections served at once (default 64; three times as many wait)"},
        {"--read-timeout", "SECONDS", "time for each part of a request (default 10)"},
        {"--memory-limit", "MB", "the verifier's address space (default 256; 0: none)"},
        {"--worker-name", "NAME", "this server in the queue's claims (default HOST:PID)"},
        {"--dry-run", "", "reverify: list the changed verdicts but store nothing"},
    },
    "reverify replays every verified game with this build, stores the new verdicts with the\n"
    "build's id, and lists the games whose verdict changed with their first failing frame.\n"};

// Only plain decimal digits pass (no sign, spaces or exponent), at most 18 of them, so std::stoll
// cannot overflow int64, whose maximum has 19 digits; "", "-1" and "1e3" fail, as does any value
// outside [low, high].
bool number(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoll(text);
    return out >= low && out <= high;
}

// Wall-clock milliseconds since the Unix epoch, handed to the service as its clock.
int64_t unix_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// getrandom may fill fewer bytes than asked or be interrupted by a signal, so it loops until all
// count bytes are filled, retrying on EINTR; any other failure aborts rather than returning with
// bytes unfilled.
void random_bytes(unsigned char* out, size_t count) {
    while (count > 0) {
        ssize_t n = getrandom(out, count, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::perror("orbiline-board: getrandom");
            std::abort();
        }
        out += n;
        count -= static_cast<size_t>(n);
    }
}

// The mutex keeps each line whole on stderr when several threads log at once.
std::mutex log_mutex;
void log_line(const std::string& line) {
    std::lock_guard lock(log_mutex);
    std::fprintf(stderr, "orbiline-board: %s\n", line.c_str());
}

// The path of `name` in the running executable's folder, found through /proc/self/exe; when that
// link cannot be read, the bare name is returned and used as it stands.
std::string beside_program(const char* name) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return name;
    return (self.parent_path() / name).string();
}

}  // namespace

int main(int argc, char** argv) {
    cli::EndCleanlyOnUncaught(program);
    auto parsed = cli::Parse(program, ORBILINE_VERSION, argc, argv);
    // Without arguments the parse has already ended the run, and its status is returned unchanged.
    if (!parsed.arguments) return parsed.exitStatus;
    const auto& args = *parsed.arguments;
    bool reverify = false;
    // Either no operand (serve) or exactly "reverify"; anything else fails.
    if (args.operands.size() > 1 || (args.operands.size() == 1 && args.operands[0] != "reverify"))
        return cli::Fail(program, "the only command is reverify");
    reverify = args.operands.size() == 1;
    if (!args.Has("--db")) return cli::Fail(program, "--db is required");

    board::Config config;
    http::Options options;
    sandbox::Limits limits;
    // hardware_concurrency may report 0 when it cannot tell, hence at least one worker by default;
    // an explicit --workers 0 still serves without verifying.
    int64_t workers = std::max(1u, std::thread::hardware_concurrency());
    int64_t n = 0;
    struct Numeric {
        const char* option;
        int64_t low, high;
        std::function<void(int64_t)> set;
    };
    // Each numeric option's allowed range and where its value goes, with unit conversions: ticket
    // lifetime seconds become milliseconds, memory megabytes become bytes by a shift of 20 (256
    // gives 268435456), and --connections also sets the waiting queue to three times its value (64
    // gives 192).
    const Numeric numerics[] = {
        {"--workers", 0, 256, [&](int64_t v) { workers = v; }},
        {"--max-body", 1024, 1ll << 30, [&](int64_t v) { config.max_body = v; }},
        {"--max-frames", 1, 100000000, [&](int64_t v) { config.max_frames = v; }},
        {"--ticket-lifetime", 1, 30 * 86400, [&](int64_t v) { config.ticket_ms = v * 1000; }},
        {"--slack-ms", 0, 1ll << 40, [&](int64_t v) { config.slack_ms = v; }},
        {"--connections", 1, 4096,
         [&](int64_t v) {
             options.threads = static_cast<int>(v);
             options.waiting = static_cast<int>(3 * v);
         }},
        {"--read-timeout", 1, 3600, [&](int64_t v) { options.read_timeout_s = static_cast<int>(v); }},
        {"--memory-limit", 0, 1 << 20, [&](int64_t v) { limits.memory_bytes = v << 20; }},
    };
    for (const auto& numeric : numerics) {
        if (!args.Has(numeric.option)) continue;
        // A bad value fails naming its range, e.g. "--workers takes a number from 0 to 256".
        if (!number(args.Value(numeric.option), numeric.low, numeric.high, n))
            return cli::Fail(program, std::string(numeric.option) + " takes a number from " +
                                          std::to_string(numeric.low) + " to " +
                                          std::to_string(numeric.high));
        numeric.set(n);
    }
    if (args.Has("--ticket-rate") && !board::parse_rate(args.Value("--ticket-rate"), options.ticket_rate))
        return cli::Fail(program, "--ticket-rate takes N/SECONDS, say 30/20");
    if (args.Has("--submit-rate") && !board::parse_rate(args.Value("--submit-rate"), options.submit_rate))
        return cli::Fail(program, "--submit-rate takes N/SECONDS, say 30/20");
    if (args.Has("--listen")) {
        std::string listen = args.Value("--listen");
        // The last colon splits host from port, so "[::1]:8080" gives host "[::1]", whose brackets
        // are stripped to "::1"; ":8080" (colon at 0) is rejected, and port 0 is allowed.
        auto colon = listen.rfind(':');
        if (colon == std::string::npos || colon == 0 || !number(listen.substr(colon + 1), 0, 65535, n))
            return cli::Fail(program, "--listen takes ADDRESS:PORT, say 127.0.0.1:8080");
        options.host = listen.substr(0, colon);
        if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']')
            options.host = options.host.substr(1, options.host.size() - 2);
        options.port = static_cast<int>(n);
    }
    if (args.Has("--site")) {
        options.site = args.Value("--site");
        if (!std::filesystem::is_directory(options.site))
            return cli::Fail(program, "--site " + options.site + " is not a folder");
    }
    if (args.Has("--trusted-proxy")) {
        std::string list = args.Value("--trusted-proxy");
        size_t at = 0;
        // The `<=` lets the entry after the last comma be read too, and empty entries are skipped:
        // "a,,b," yields "a" and "b", and an empty list yields nothing.
        while (at <= list.size()) {
            size_t comma = std::min(list.find(',', at), list.size());
            if (comma > at) options.trusted_proxies.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
    }
    // The verifier: orbiline-verify beside this program (the replay's judge alone, quick to
    // start), else orbiline-replay, which takes the same --verify command line.
    std::string replay = args.Value("--replay");
    if (replay.empty()) {
        replay = beside_program("orbiline-verify");
        if (access(replay.c_str(), X_OK) != 0) replay = beside_program("orbiline-replay");
    }
    // Checked whichever way the verifier was chosen, an explicit --replay included.
    if (access(replay.c_str(), X_OK) != 0)
        return cli::Fail(program, "cannot run the verifier " + replay + " (--replay)");
    std::string scratch = args.Value("--scratch");
    // An empty TMPDIR counts as unset.
    if (scratch.empty())
        scratch = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    char host[256] = "board";
    // The buffer is zero-filled past "board" and gethostname is given one byte less than its size,
    // so the last byte stays NUL even when the name is cut short.
    gethostname(host, sizeof host - 1);
    config.worker = args.Has("--worker-name") ? args.Value("--worker-name")
                                              : std::string(host) + ":" + std::to_string(getpid());

    std::unique_ptr<board::Store> store;
    try {
        // open_store reports failure by throwing; the message is printed and the program exits
        // with status 1.
        store = store::open_store(args.Value("--db"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbiline-board: %s\n", e.what());
        return 1;
    }
    sandbox::Sandbox verifier(replay, scratch, limits);
    if (!verifier.confines_files())
        log_line(
            "warning: this kernel has no Landlock: the verifier is confined by namespaces and limits only");
    board::Service service(*store, verifier, config, random_bytes, unix_ms, log_line);

    // Reverify runs on its own and returns before the root check, the signal setup, the server and
    // the workers.
    if (reverify) {
        try {
            int changed = service.reverify(std::cout, args.Has("--dry-run"));
            std::cout << changed << " verdict" << (changed == 1 ? "" : "s") << " changed\n";
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orbiline-board: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (geteuid() == 0)
        log_line(
            "warning: running as root; a deployment runs it as a user of its own "
            "(packaging/orbiline-board.service)");

    // SIGTERM and SIGINT stop serving; the games in the queue stay there for the next start.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    // The mask is set before any thread starts, so every thread inherits it and only the waiter's
    // sigwait receives these signals; SIGPIPE is ignored so a write to a closed connection fails
    // with an error instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    http::Server server(service, *store, options);
    service.start_workers(static_cast<int>(workers));
    // The first of the blocked signals to arrive stops the server, which makes run() below return.
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stops, &sig);
        server.stop();
    });
    bool served = server.run([&](int port) {
        std::printf("orbiline-board: listening on %s:%d\n", options.host.c_str(), port);
        std::fflush(stdout);
    });
    if (!served) {
        std::fprintf(stderr, "orbiline-board: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        // When listening failed, the process signals itself so the waiter's sigwait returns and
        // the join below does not block forever.
        kill(getpid(), SIGTERM);
    }
    waiter.join();
    // Workers stop only once the server has returned and the waiter has been joined.
    service.stop_workers();
    return served ? 0 : 1;
}
