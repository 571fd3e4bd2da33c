/*
 * Implements the test fixtures: private temporary asset folders, the Game that logs each random
 * value the form draws, and two ways to run a body in a forked child. RunAsNobody drops the child
 * to the user and group nobody and sends back the string the body returned through a pipe.
 * RunInChild points the child's stderr into a pipe and collects its exit status. In both, the
 * parent reads the pipe to end-of-file before waitpid, so a child that writes more than the pipe
 * holds cannot block forever. GiveToNobody prepares a path that a RunAsNobody body will write to.
 */
#include "support/fixture.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>

namespace orbiline::testing {

AssetFolder::AssetFolder() {
    // Static and atomic, so each folder made in one process gets its own number even when
    // constructors run concurrently; with the pid in the name, parallel test processes do not
    // collide either.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("orbiline-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears a folder of the same name left behind by an earlier process that had the same pid.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    for (const char* name : {"wind.gif", "title.gif", "title2.gif"})
        std::filesystem::copy_file(std::filesystem::path(ORBILINE_ASSETS_DIR) / name, path_ / name);
}

AssetFolder::~AssetFolder() {
    std::error_code ec;
    // Owner permissions are restored first so remove_all can enter a folder a test made unreadable
    // or unwritable; the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

Game::Game(bool load, uint64_t seed) : display(folder.str()), form(display, seed) {
    form.random.tap = [this](double r) { rands.push_back(r); };
    // With load false, start-up is left for the test to run itself.
    if (load) form.Form_Load();
}

namespace {
constexpr uid_t kNobody = 65534;
}

std::string RunAsNobody(const std::function<std::string()>& body) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return "<child failed>";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        std::string out = "<child failed>";
        // Supplementary groups are dropped and the group changed while the process is still
        // privileged; once setuid succeeds it could no longer change them. Any failure leaves the
        // marker string as the answer.
        if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
            try {
                out = body();
            } catch (...) {
                out = "<child threw>";
            }
        }
        size_t done = 0;
        while (done < out.size()) {
            // write may take only part of the string, so the loop resumes from done until
            // everything is sent or write fails.
            const ssize_t n = write(pipefd[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // _exit leaves the parent's exit handlers and duplicated stdio buffers alone in the forked
        // copy.
        _exit(0);
    }
    // The parent closes its write end so that read returns 0 once the child has exited.
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    // A failed fork also lands here; output already read is thrown away when the child did not
    // exit with 0.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed>";
    return out;
}

ChildRun RunInChild(const std::function<void()>& body) {
    ChildRun run;
    int pipefd[2];
    if (pipe(pipefd) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stderr now writes into the pipe; the original descriptors are closed because
        // the duplicate is enough.
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        body();
        _exit(0);
    }
    close(pipefd[1]);
    char buf[4096];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) run.err.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    // status stays -1 when fork failed or the child was killed by a signal, including an abort
    // from an uncaught exception in body.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

void GiveToNobody(const std::filesystem::path& path) {
    if (chown(path.c_str(), kNobody, kNobody) != 0)
        throw std::filesystem::filesystem_error("chown", path, {});
}

}  // namespace orbiline::testing
