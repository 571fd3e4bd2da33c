/*
 * Carries out the replace-by-rename scheme. CreateTemporary makes an exclusive file, named from
 * TempPrefix, beside the target, and the caller writes into it with WriteAll. CommitTemporary then
 * sets the file's mode, syncs it when asked, closes it and renames it over the target.
 * ReplaceFileAtomically runs these steps in that order for a string held in memory. TemporariesOf
 * lists the entries that carry the same prefix, for a clean-up.
 */
#include "game/fileio/replace.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game/fileio/paths.hpp"

namespace orbiline::fileio {

namespace {

std::string Reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// The mode a new file gets when there is none to keep: what the game always wrote.
mode_t DefaultMode() {
    // The umask can only be read by setting it, so it is set to 0 and put straight back; umask 022
    // gives 0644, umask 077 gives 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

}  // namespace

std::string TempPrefix(const std::string& path) { return path + ".tmp."; }

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // An interrupted write is retried; a zero-byte write gets EIO so the caller's errno still
        // explains the failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<std::string> TemporariesOf(const std::string& path) {
    std::vector<std::string> names;
    // Only the base name of the prefix is matched ("/d/save" gives "save.tmp."), and the names
    // returned are bare entry names, not paths.
    const std::string prefix = BaseName(TempPrefix(path));
    const std::string folder = ParentOf(path);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

int CreateTemporary(const std::string& path, std::string* tempPath, std::string* error) {
    *tempPath = TempPrefix(path) + "XXXXXX";
    // A fresh name, created exclusively: nothing planted there can be written through.
    const int fd = ::mkostemp(tempPath->data(), O_CLOEXEC);
    // mkostemp fills in the XXXXXX of *tempPath in place, so the caller gets the name that was
    // actually created.
    if (fd < 0) *error = Reason("cannot create the temporary file", errno);
    return fd;
}

bool CommitTemporary(int fd, const std::string& tempPath, const std::string& path, std::string* error,
                     Flush flush) {
    struct stat old {};
    // lstat does not follow a link at `path`, so only a regular file lends its mode, setuid,
    // setgid and sticky bits included; a link, a folder or no entry at all gets DefaultMode.
    const mode_t mode =
        ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : DefaultMode();
    const char* failed = nullptr;
    int err = 0;
    if (::fchmod(fd, mode) != 0)
        failed = "cannot set the file's mode";
    else if (flush == Flush::Yes && ::fsync(fd) != 0)
        failed = "cannot flush";
    // errno is saved before close, which may overwrite it; the descriptor is closed on every path,
    // and only the first failure is reported.
    if (failed) err = errno;
    if (::close(fd) != 0 && !failed) {
        failed = "cannot close";
        err = errno;
    }
    // The rename runs only when every earlier step succeeded, so a temporary that failed its mode
    // change or sync never replaces the target.
    if (!failed && ::rename(tempPath.c_str(), path.c_str()) != 0) {
        failed = "cannot replace the file";
        err = errno;
    }
    if (failed) {
        ::unlink(tempPath.c_str());
        *error = Reason(failed, err);
        return false;
    }
    if (flush == Flush::No) return true;
    // Make the rename itself durable; the new content is already in place if this fails.
    const std::string parent = ParentOf(path);
    const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed folder sync is ignored, because the rename has already taken effect.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string* error,
                           Flush flush) {
    std::string temp;
    const int fd = CreateTemporary(path, &temp, error);
    if (fd < 0) return false;
    if (!WriteAll(fd, content.data(), content.size())) {
        *error = Reason("cannot write", errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    return CommitTemporary(fd, temp, path, error, flush);
}

}  // namespace orbiline::fileio
