// Reading, locking and crash-safe replacing of the high-score file, with POSIX calls.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/small_file.hpp"
#include "scores/scorefile.hpp"

namespace orbiline {

namespace {

std::string Reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

bool WriteAll(int fd, const std::string& content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// rename() that fails with EEXIST instead of replacing `to`.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A filesystem (or a C library) without the flag: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// The mode a new file gets when there is none to keep: what the game always wrote.
mode_t DefaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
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

ScoreFileLock::ScoreFileLock(const std::string& path) {
    const std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    // Another game holds it only for a re-read and a short write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "orbiline: saving without the lock \"%s\": %s\n", lockPath.c_str(),
                         errno == EWOULDBLOCK ? "another game keeps it" : std::strerror(errno));
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fd_ = fd;
}

ScoreFileLock::~ScoreFileLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock; the file stays for the next game
}

std::string SaveTempPrefix(const std::string& path) { return path + ".tmp."; }

void RemoveStaleTemporaries(const std::string& path) {
    const std::string prefix = NameOf(SaveTempPrefix(path));
    DIR* dir = ::opendir(FolderOf(path).c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        struct stat st {};
        // Files and links only (a link is removed, never what it points to).
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(dir);
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string* error) {
    std::string temp = SaveTempPrefix(path) + "XXXXXX";
    // A fresh name, created exclusively: nothing planted there can be written through.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = Reason("cannot create the temporary file", errno);
        return false;
    }
    struct stat old {};
    const mode_t mode = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : DefaultMode();
    const char* failed = nullptr;
    int err = 0;
    if (::fchmod(fd, mode) != 0) failed = "cannot set the file's mode";
    else if (!WriteAll(fd, content)) failed = "cannot write";
    else if (::fsync(fd) != 0) failed = "cannot flush";
    if (failed) err = errno;
    if (::close(fd) != 0 && !failed) {
        failed = "cannot close";
        err = errno;
    }
    if (!failed && ::rename(temp.c_str(), path.c_str()) != 0) {
        failed = "cannot replace the file";
        err = errno;
    }
    if (failed) {
        ::unlink(temp.c_str());
        *error = Reason(failed, err);
        return false;
    }
    // Make the rename itself durable; the new content is already in place if this fails.
    int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace orbiline
