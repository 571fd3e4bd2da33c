// What the verifier's sandbox costs: PROGRAM run N times through the sandbox and N times by a
// plain fork and exec, each with the arguments the board gives it (bench/board_bench.py).
//   board_sandbox_cost PROGRAM RECORDING SEED MODE [N]
#include "platform/sandbox/sandbox.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sorts its own copy, so the caller's timings keep their run order; for an even count it returns
// the upper of the two middle values, e.g. four timings give the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: board_sandbox_cost PROGRAM RECORDING SEED MODE [N]\n");
        return 2;
    }
    std::string program = argv[1], file = argv[2], seed = argv[3], mode = argv[4];
    int n = argc > 5 ? std::atoi(argv[5]) : 20;
    std::stringstream text;
    // The recording is read once, in binary, and reused by every sandboxed request; the plain run
    // is handed the file's path instead.
    text << std::ifstream(file, std::ios::binary).rdbuf();
    std::string recording = text.str();

    std::vector<double> plain, boxed;
    long rss = 0;
    for (int i = 0; i < n; ++i) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            // The child's standard output goes to /dev/null, so the verifier's answers do not mix
            // with this program's report.
            int null = open("/dev/null", 1);
            dup2(null, 1);
            execl(program.c_str(), program.c_str(), "--verify", "--seed", seed.c_str(), "--mode",
                  mode.c_str(), "--max-frames", "240000", file.c_str(), static_cast<char*>(nullptr));
            // Reached only if exec fails; _exit skips the exit handlers and stdio buffers copied
            // from the parent.
            _exit(127);
        }
        int status;
        // The plain time spans fork to the child's exit; the exit status is not examined.
        waitpid(pid, &status, 0);
        plain.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

        sandbox::Sandbox box(program, "/tmp", sandbox::Limits{});
        board::VerifyRequest request;
        request.recording = recording;
        request.seed = seed;
        request.mode = mode == "endless" ? board::Mode::Endless : board::Mode::Normal;
        request.max_frames = 240000;
        request.claimed_frames = 240000;
        // The clock restarts only here, so building the sandbox and the request is not counted in
        // the sandboxed time.
        start = std::chrono::steady_clock::now();
        auto run = box.run(request);
        boxed.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Peak memory is the largest max_rss_kb of any sandboxed run.
        rss = std::max(rss, static_cast<long>(run.max_rss_kb));
        if (i == 0)
            std::printf("first answer: %s%s\n", run.outcome.output.c_str(), run.outcome.detail.c_str());
    }
    std::printf(
        "%d runs: plain fork and exec median %.2f ms, sandboxed median %.2f ms (%+.2f ms); peak RSS %ld KB\n",
        n, median(plain), median(boxed), median(boxed) - median(plain), rss);
    return 0;
}
