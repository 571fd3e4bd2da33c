/*
 * Reads small files under a byte bound, and other files without one. ReadInto serves both
 * ReadSmallFile overloads. It opens without blocking, and fstat then refuses anything other than a
 * regular file, or one whose reported size is above the bound. It reads into a buffer one byte
 * larger than that size, so growth since fstat shows up. ReadWholeFile instead appends 64 KiB
 * chunks until end of file and sets no bound.
 */
#include "fileio/small_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbiline::fileio {

namespace {

std::string TooLarge(unsigned long long size, size_t maxBytes) {
    return "the file is too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) +
           " expected)";
}

// Turns a non-regular file type into a phrase that reads after the path, as in "x is a directory".
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

// Works for any buffer with clear, resize, size and data, which here are std::vector<char> and
// std::string.
template <typename Buffer>
ReadResult ReadInto(const std::string& path, size_t maxBytes, Buffer* bytes) {
    ReadResult r;
    bytes->clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Only a failed open fills openErrno, so a caller can tell a missing file from one that
        // exists but was refused.
        r.openErrno = errno;
        r.error = std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.error = KindOf(st.st_mode);
    } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.error = TooLarge(static_cast<unsigned long long>(st.st_size), maxBytes);
    } else {
        try {
            // Room for the size fstat saw and one byte more, to notice a file that grew;
            // it may grow up to one byte past the bound, which tells a file too large.
            bytes->resize(static_cast<size_t>(st.st_size) + 1);
            size_t got = 0;
            for (;;) {
                // Grows by doubling, capped one past the bound. With fstat size 0 and maxBytes
                // 100, the buffer holds 1 byte, then 2, 4 and so on up to 101. Reaching 101 bytes
                // trips the check below.
                if (got == bytes->size()) bytes->resize(std::min(bytes->size() * 2, maxBytes + 1));
                const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
                // A read cut short by a signal is retried and does not count as a failure.
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    r.error = std::strerror(errno);
                    break;
                }
                if (n == 0) {
                    r.ok = true;
                    break;
                }
                got += static_cast<size_t>(n);
                if (got > maxBytes) {
                    r.error = TooLarge(got, maxBytes);
                    break;
                }
            }
            // Trims the spare byte or bytes, leaving exactly what was read.
            bytes->resize(r.ok ? got : 0);
        } catch (const std::bad_alloc&) {
            r.error = "out of memory";
        }
    }
    ::close(fd);
    // Also covers the fstat, type and bad_alloc paths, so a failed read never hands back partial
    // data.
    if (!r.ok) bytes->clear();
    return r;
}

}  // namespace

ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::vector<char>* bytes) {
    return ReadInto(path, maxBytes, bytes);
}

ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes) {
    return ReadInto(path, maxBytes, bytes);
}

WholeRead ReadWholeFile(const std::string& path, std::string* bytes) {
    bytes->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return WholeRead::kOpenFailed;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes->append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // close may overwrite errno, so the read's errno is restored for the caller.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return WholeRead::kReadFailed;
        }
    }
    ::close(fd);
    return WholeRead::kOk;
}

}  // namespace orbiline::fileio
