// Reading, locking and crash-safe replacing of the high-score file, with POSIX calls.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"
#include "game/scores/scorefile.hpp"

namespace orbiline {

namespace {

std::string Reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// rename() that fails with EEXIST instead of replacing `to`.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A filesystem (or a C library) without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
#ifdef __EMSCRIPTEN__
    // Nor hard links, in a browser's file system, which one program at a time has: look, then move.
    struct stat st {};
    if (errno != EEXIST && ::lstat(to.c_str(), &st) != 0) return ::rename(from.c_str(), to.c_str()) == 0;
    errno = EEXIST;
#endif
    return false;
}

}  // namespace

ScoreFileRead ReadScoreFile(const std::string& path) {
    ScoreFileRead r;
    std::string content;
    const fileio::ReadResult read = fileio::ReadSmallFile(path, kMaxScoreFileBytes, &content);
    if (!read.ok && read.openErrno == ENOENT) return r;
    r.state = ScoreFileRead::kBad;
    if (!read.ok) {
        r.error = read.error;
        // Not a file of its own to keep aside: the folder itself is missing or a file.
        if (read.openErrno == ENOTDIR) {
            r.directory = true;
            r.error = fileio::FolderProblem(fileio::ParentOf(path).empty() ? "." : fileio::ParentOf(path));
            if (r.error.empty()) r.error = read.error;
            return r;
        }
        struct stat st {};
        r.directory = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return r;
    }
    if (std::optional<ScoreTable> table = ParseScoreFile(content)) {
        r.state = ScoreFileRead::kGood;
        r.table = *table;
    } else {
        r.error = "it does not hold three scores";
    }
    return r;
}

bool MoveAside(const std::string& path, std::string* newPath, std::string* error) {
    for (int i = 0; i < 1000; ++i) {
        std::string to = path + ".bad" + (i == 0 ? std::string() : "." + std::to_string(i));
        if (RenameNoReplace(path, to)) {
            *newPath = to;
            return true;
        }
        if (errno != EEXIST) {
            *error = Reason("cannot move the unreadable file aside", errno);
            return false;
        }
    }
    *error = "cannot move the unreadable file aside: too many earlier ones";
    return false;
}

ScoreFileLock::ScoreFileLock(const std::string& path) : path_(path + ".lock") {
    // Another game holds it only for a re-read and a short write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return;
        }
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "orbiline: saving without the lock \"%s\": %s\n", path_.c_str(),
                             errno == EWOULDBLOCK ? "another game keeps it" : std::strerror(errno));
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The game that held it before removes the file as it lets go: a lock on a file no
        // longer at the name locks nothing, so take the one there now.
        struct stat now {};
        if (::stat(path_.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

ScoreFileLock::~ScoreFileLock() {
    if (fd_ < 0) return;
    // Removed while still held, so that no game leaves it in the folder; a game waiting on it
    // sees it gone and makes a new one.
    ::unlink(path_.c_str());
    ::close(fd_);
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::string folder = fileio::ParentOf(path);
    for (const std::string& name : fileio::TemporariesOf(path)) {
        const std::string full = (folder.empty() ? "" : folder + "/") + name;
        struct stat st {};
        // Files and links only (a link is removed, never what it points to).
        if (::lstat(full.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlink(full.c_str());
    }
}

}  // namespace orbiline
