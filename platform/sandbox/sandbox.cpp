/*
 * Judges a recording by running the replay program in a forked child under confinement, then
 * classifying how it ended. run writes the recording into a fresh scratch folder. Before fork it
 * builds every argument, environment string, descriptor, limit and Landlock ruleset, and child()
 * applies them with system calls alone, then execs the replay. The parent reads the child's output
 * from a pipe until end of file or the wall limit, reaps the child with wait4 for its resource
 * use, and maps the exit to a VerifyOutcome. A failed confinement shows up as exit code 121 and is
 * thrown, not judged.
 */
#include "platform/sandbox/sandbox.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace sandbox {
namespace {

// Rights on the system folders: run programs, read files and list folders, with no writing.
constexpr uint64_t fs_read =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// One bit above MAKE_SYM, minus one, sets every bit up to and including it.
constexpr uint64_t fs_all = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // every right of the first ABI

// Exit codes of a child that could not be confined (never the replay's own).
constexpr int setup_failed = 121;

// With the VERSION flag and no attributes the call returns the highest ABI the kernel supports. An
// error maps to 0, which means no ruleset.
int landlock_abi() {
    long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi < 0 ? 0 : static_cast<int>(abi);
}

// Closes each listed descriptor when run leaves, whether by return or throw. A slot set to -1 is
// skipped; that is how descriptors already closed are taken out of the list.
struct FdCloser {
    std::vector<int> fds;
    ~FdCloser() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
};

// _exit skips the atexit handlers and destructors that belong to the parent's copy of the process.
// The fixed code tells run that the confinement failed, not the replay.
[[noreturn]] void child_fail(int err_fd, const char* what) {
    // Only async-signal-safe calls here: the parent has threads.
    if (err_fd >= 0) {
        ssize_t ignored = write(err_fd, what, strlen(what));
        (void)ignored;
    }
    _exit(setup_failed);
}

struct ChildPlan {
    const char* dir;
    const char* path;
    char* const* argv;
    char* const* envp;
    int out_fd;
    int err_fd;
    int null_fd;
    rlimit cpu, memory, fsize, nofile, nproc, core;
    bool limit_memory;
    int ruleset;  // -1: no Landlock
};

[[noreturn]] void child(const ChildPlan& p) {
    // The replay gets SIGKILL if the thread that forked it exits, so it cannot outlive the server.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The server blocks and ignores signals of its own: the replay starts with none of that.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // The new user namespace lets an unprivileged process create the network namespace. The replay
    // therefore has no network beyond an unconfigured loopback.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        child_fail(p.err_fd, "sandbox: unshare of the user and network namespaces failed\n");
    // The limits are set before exec, so the replay runs under them from its start. RLIMIT_AS is
    // skipped when the memory limit is 0.
    if (setrlimit(RLIMIT_CPU, &p.cpu) != 0 || setrlimit(RLIMIT_FSIZE, &p.fsize) != 0 ||
        setrlimit(RLIMIT_NOFILE, &p.nofile) != 0 || setrlimit(RLIMIT_CORE, &p.core) != 0 ||
        setrlimit(RLIMIT_NPROC, &p.nproc) != 0 || (p.limit_memory && setrlimit(RLIMIT_AS, &p.memory) != 0))
        child_fail(p.err_fd, "sandbox: setrlimit failed\n");
    // From here on, descriptor 2 is the stderr file, so later failures write to 2. The answer goes
    // to the pipe on 1.
    if (dup2(p.null_fd, 0) < 0 || dup2(p.out_fd, 1) < 0 || dup2(p.err_fd, 2) < 0)
        child_fail(p.err_fd, "sandbox: dup2 failed\n");
    if (chdir(p.dir) != 0) child_fail(2, "sandbox: chdir failed\n");
    // Landlock refuses restrict_self to a process without no_new_privs unless it has
    // CAP_SYS_ADMIN, so this step must come first.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) child_fail(2, "sandbox: no_new_privs failed\n");
    if (p.ruleset >= 0 && syscall(SYS_landlock_restrict_self, p.ruleset, 0) != 0)
        child_fail(2, "sandbox: landlock failed\n");
    // Closes every descriptor above 2, the ruleset and the originals of the pipe, stderr file and
    // /dev/null among them. The replay inherits only its three standard streams.
    syscall(SYS_close_range, 3u, ~0u, 0u);
    execve(p.path, p.argv, p.envp);
    child_fail(2, "sandbox: exec of the replay failed\n");
}

// A ruleset that lets the child read and run what a program needs, and write only in `dir`.
int make_ruleset(const std::string& replay, const std::string& dir, int abi) {
    // -1 makes the child skip Landlock: either the kernel lacks it or no ruleset could be made.
    if (abi < 1) return -1;
    landlock_ruleset_attr attr{};
    // Handling every right means any right not granted by a rule below is denied.
    attr.handled_access_fs = fs_all;
    int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0) return -1;
    auto allow = [&](const std::string& path, uint64_t access) {
        int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        // Paths that cannot be opened are left out, and rules the kernel rejects are ignored, so
        // the ruleset may grant less than listed.
        if (fd < 0) return;
        struct stat st;
        // A rule on a file takes only file rights, so rights that apply to folders are masked off.
        // For /dev/null, read and write file stay.
        if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode))
            access &=
                LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE;
        landlock_path_beneath_attr rule{};
        rule.allowed_access = access;
        rule.parent_fd = fd;
        syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        close(fd);
    };
    for (const char* path : {"/usr", "/lib", "/lib64", "/bin", "/etc", "/proc", "/sys/devices/system/cpu"})
        allow(path, fs_read);
    allow("/dev/null", LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE);
    allow("/dev/urandom", LANDLOCK_ACCESS_FS_READ_FILE);
    // The replay's folder: the pictures beside it, or installed in ../share/games/orbiline.
    auto folder = std::filesystem::path(replay).parent_path();
    allow(folder.string(), fs_read);
    allow((folder / ".." / "share" / "games" / "orbiline").lexically_normal().string(), fs_read);
    allow(dir, fs_all);
    return ruleset;
}

// Returns at most `most` bytes from a single read, and "" if the file cannot be opened or read.
std::string read_start(const std::string& path, size_t most) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text(most, '\0');
    ssize_t n = read(fd, text.data(), most);
    close(fd);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

int64_t since_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

// The Landlock ABI is probed once, here.
Sandbox::Sandbox(std::string replay, std::string scratch, const Limits& limits)
    : replay_(std::move(replay)),
      scratch_(std::move(scratch)),
      limits_(limits),
      landlock_abi_(landlock_abi()) {}

Run Sandbox::run(const board::VerifyRequest& request) {
    auto start = std::chrono::steady_clock::now();
    Run result;
    std::string pattern = scratch_ + "/orbiline-verify-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("sandbox: cannot make a scratch folder in " + scratch_ + ": " +
                                 strerror(errno));
    const std::string dir = pattern;
    // Removes the scratch folder and everything in it on every way out of run, with errors
    // ignored.
    struct Remove {
        std::string dir;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } remove{dir};

    {
        // O_EXCL: the file must be new. The loop retries short writes until the whole recording is
        // written.
        int fd = open((dir + "/game.demo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("sandbox: cannot write the recording");
        size_t done = 0;
        while (done < request.recording.size()) {
            ssize_t n = write(fd, request.recording.data() + done, request.recording.size() - done);
            if (n <= 0) {
                close(fd);
                throw std::runtime_error("sandbox: cannot write the recording");
            }
            done += static_cast<size_t>(n);
        }
        close(fd);
    }

    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> args = {replay_,        "--verify",
                                     "--seed",       request.seed,
                                     "--mode",       board::mode_name(request.mode),
                                     "--max-frames", std::to_string(request.max_frames),
                                     "game.demo"};
    // HOME and TMPDIR point into the scratch folder. Only the sanitizer option variables pass
    // through, each matched on its prefix length (13, 14, 13).
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir, "TMPDIR=" + dir, "LC_ALL=C"};
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "ASAN_OPTIONS=", 13) == 0 || strncmp(*e, "UBSAN_OPTIONS=", 14) == 0 ||
            strncmp(*e, "LSAN_OPTIONS=", 13) == 0)
            env.push_back(*e);
    // argv and envp point into args and env, which must live until fork.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Example with the default limits and 100000 claimed frames: 2000 + 100000 * 1000 / 20000 =
    // 7000 ms of CPU, a 7 s limit, and a wall limit of 2 * 7000 + 2000 = 16000 ms.
    int64_t frames = std::min(std::max<int64_t>(request.claimed_frames, 0), request.max_frames);
    int64_t cpu_ms =
        limits_.cpu_base_ms + frames * 1000 / std::max<int64_t>(1, limits_.frames_per_cpu_second);
    // Rounded up to whole seconds, so 7001 ms gives 8.
    rlim_t cpu_s = static_cast<rlim_t>((cpu_ms + 999) / 1000);
    int64_t wall_ms = 2 * cpu_ms + 2000;

    FdCloser fds;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("sandbox: pipe failed");
    // Slots 2 to 4 are filled as each descriptor is opened, so a throw below still closes every
    // one already made.
    fds.fds = {out[0], out[1], -1, -1, -1};
    int err_fd = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    fds.fds[2] = err_fd;
    fds.fds[3] = null_fd;
    int ruleset = make_ruleset(replay_, dir, landlock_abi_);
    fds.fds[4] = ruleset;
    if (err_fd < 0 || null_fd < 0) throw std::runtime_error("sandbox: cannot open the child's files");

    ChildPlan plan{};
    plan.dir = dir.c_str();
    plan.path = replay_.c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.out_fd = out[1];
    plan.err_fd = err_fd;
    plan.null_fd = null_fd;
    // At the soft limit the kernel sends SIGXCPU, and at the hard limit one second later SIGKILL;
    // either ends as a signal below.
    plan.cpu = {cpu_s, cpu_s + 1};
    plan.memory = {static_cast<rlim_t>(limits_.memory_bytes), static_cast<rlim_t>(limits_.memory_bytes)};
    plan.limit_memory = limits_.memory_bytes > 0;
    plan.fsize = {static_cast<rlim_t>(limits_.file_bytes), static_cast<rlim_t>(limits_.file_bytes)};
    plan.nofile = {static_cast<rlim_t>(limits_.open_files), static_cast<rlim_t>(limits_.open_files)};
    // The replay and, under the sanitizers, the leak checker's thread.
    plan.nproc = {4, 4};
    plan.core = {0, 0};
    plan.ruleset = ruleset;

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("sandbox: fork failed");
    if (pid == 0) child(plan);
    // The parent must close its write end, or read would never see end of file.
    close(out[1]);
    fds.fds[1] = -1;

    // Read the answer until the child closes its end, within the wall limit.
    std::string output;
    bool killed = false;
    char buffer[4096];
    for (;;) {
        // The wall limit counts from the start of run, so writing the recording uses part of it.
        int64_t left = wall_ms - since_ms(start);
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // Waits at most one second at a time and recomputes what is left each round. EINTR also
        // goes round again.
        int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        ssize_t n = read(out[0], buffer, sizeof buffer);
        // 0 is end of file: the child closed its output, normally by exiting.
        if (n <= 0) break;
        // Reading continues past the cap so the child never blocks on a full pipe. A whole chunk
        // is appended while below the cap, so up to 4095 bytes more than 64 KiB can be kept.
        if (output.size() < 65536) output.append(buffer, static_cast<size_t>(n));
    }
    // The answer is in: the child has little left to do but exit.
    int status = 0;
    rusage usage{};
    for (;;) {
        // After a kill the wait blocks. Before one, WNOHANG with 500 µs sleeps keeps enforcing the
        // wall limit while the child exits.
        pid_t done = wait4(pid, &status, killed ? 0 : WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("sandbox: wait failed");
        if (since_ms(start) > wall_ms && !killed) {
            kill(pid, SIGKILL);
            killed = true;
            continue;
        }
        if (!killed) usleep(500);
    }
    result.wall_ms = since_ms(start);
    // User plus system time, with the microsecond parts added before the division.
    result.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    result.max_rss_kb = usage.ru_maxrss;

    auto& o = result.outcome;
    // A wall kill is reported as such, even though the child also died by a signal.
    if (killed) {
        o.kind = board::VerifyOutcome::Killed;
        o.detail = "killed at the wall-clock limit of " + std::to_string(wall_ms) + " ms";
    } else if (WIFSIGNALED(status)) {
        o.kind = board::VerifyOutcome::Killed;
        o.detail = std::string("killed by ") + strsignal(WTERMSIG(status)) + " after " +
                   std::to_string(result.cpu_ms) + " ms of CPU";
    } else if (WEXITSTATUS(status) == setup_failed) {
        throw std::runtime_error(read_start(dir + "/stderr", 512));
    } else if (WEXITSTATUS(status) == 0 && !output.empty()) {
        o.kind = board::VerifyOutcome::Answered;
        o.output = output.substr(0, output.find('\n'));
    } else {
        // Any other exit, including 0 with no output, is a failure. It carries the exit code and
        // up to 512 bytes of the replay's stderr.
        o.kind = board::VerifyOutcome::Failed;
        o.detail = "exit " + std::to_string(WEXITSTATUS(status)) + ": " + read_start(dir + "/stderr", 512);
    }
    return result;
}

}  // namespace sandbox
