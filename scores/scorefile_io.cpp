// Whole-file read and crash-safe replace for the high-score file, with POSIX calls.
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* content, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = Reason("open", errno);
        return false;
    }
    content->clear();
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = Reason("read", errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        content->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string SaveTempPath(const std::string& path) {
    return path + ".tmp." + std::to_string(::getpid());
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string* error) {
    const std::string temp = SaveTempPath(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = Reason("cannot create the temporary file", errno);
        return false;
    }
    const char* failed = nullptr;
    int err = 0;
    if (!WriteAll(fd, content)) failed = "cannot write";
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
