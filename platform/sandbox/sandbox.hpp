// Runs the replay that judges a game in a child of its own: a new user and network
// namespace (no network), a scratch folder as the only place it may write (Landlock, where
// the kernel has it), limits on CPU time, memory, file size, files and processes, and a
// wall-clock kill.
#pragma once

#include "board/verifier.hpp"

#include <cstdint>
#include <string>

namespace sandbox {

struct Limits {
    int64_t memory_bytes = 256ll << 20;  // address space; 0: none (sanitizer builds reserve terabytes)
    int64_t cpu_base_ms = 2000;
    int64_t frames_per_cpu_second = 20000;
    int64_t file_bytes = 4ll << 20;
    int open_files = 16;
};

struct Run {
    board::VerifyOutcome outcome;
    int64_t wall_ms = 0;
    int64_t cpu_ms = 0;
    int64_t max_rss_kb = 0;
};

class Sandbox : public board::Verifier {
public:
    // `replay`: the orbiline-replay program; `scratch`: where the scratch folders go.
    Sandbox(std::string replay, std::string scratch, const Limits& limits);
    board::VerifyOutcome verify(const board::VerifyRequest& request) override { return run(request).outcome; }
    Run run(const board::VerifyRequest& request);
    // Whether the kernel enforces the file-system rules (Landlock), found at start.
    bool confines_files() const { return landlock_abi_ > 0; }

private:
    std::string replay_;
    std::string scratch_;
    Limits limits_;
    int landlock_abi_ = 0;
};

}  // namespace sandbox
