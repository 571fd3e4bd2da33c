/*
 * Reads whole files within a bound. ReadInto opens a path without blocking, checks the open
 * descriptor with fstat, and passes a regular file within the bound, or an accepted FIFO, to
 * ReadAll; anything else is refused with a KindOf reason. ReadAll is one template shared by the
 * string and vector overloads, and it also serves ReadOpenFile, which rereads a descriptor from
 * offset 0. On every failure the output is cleared, so a caller gets either all the bytes or none.
 */
#include "game/fileio/small_file.hpp"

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

// Reads `fd` to its end into *bytes, never holding more than maxBytes + 1.
template <typename Buffer>
void ReadAll(int fd, size_t sizeHint, size_t maxBytes, Buffer* bytes, ReadResult* r) {
    try {
        // Room for the size fstat saw and one byte more, to notice a file that grew; it may
        // grow up to one byte past the bound, which tells a file too large.
        bytes->resize(std::min(sizeHint, maxBytes) + 1);
        size_t got = 0;
        for (;;) {
            // Example: a 100-byte file with a bound of 1000 gets a 101-byte buffer, and 100 bytes
            // followed by end of file is a success. If the file grew, the 101st byte fills the
            // buffer, which then grows to min(202, 1001). Reading stops as soon as more than
            // maxBytes have come in, so the buffer never exceeds maxBytes + 1.
            if (got == bytes->size()) bytes->resize(std::min(bytes->size() * 2, maxBytes + 1));
            const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r->error = errno == EAGAIN ? "nothing to read yet (a pipe whose writer has not written)"
                                           : std::strerror(errno);
                break;
            }
            if (n == 0) {
                r->ok = true;
                break;
            }
            got += static_cast<size_t>(n);
            if (got > maxBytes) {
                r->error = TooLarge(got, maxBytes);
                break;
            }
        }
        // Trimmed to the bytes read on success and emptied on any failure.
        bytes->resize(r->ok ? got : 0);
    } catch (const std::bad_alloc&) {
        r->error = "out of memory";
    }
}

template <typename Buffer>
ReadResult ReadInto(const std::string& path, const ReadRules& rules, Buffer* bytes) {
    ReadResult r;
    bytes->clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files ignore it.
    const int fd = ::open(
        path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (rules.followLinks ? 0 : O_NOFOLLOW));
    // With followLinks off, O_NOFOLLOW makes a link at the name fail with ELOOP, which is reported
    // as a link rather than as the raw errno text.
    if (fd < 0) {
        r.openErrno = errno;
        r.error = errno == ELOOP && !rules.followLinks ? "is a symbolic link, not a regular file"
                                                       : std::strerror(errno);
        return r;
    }
    struct stat st {};
    // fstat on the opened descriptor describes the very file that will be read, whatever the name
    // points to afterwards.
    if (::fstat(fd, &st) != 0) {
        r.error = std::strerror(errno);
    } else if (S_ISFIFO(st.st_mode) && rules.acceptFifo) {
        // Waits for what the writer sends, within the bound; no writer reads as the end.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // A FIFO has no size, so a 64 KiB starting hint is used; ReadAll caps it by the bound.
        ReadAll(fd, 65536, rules.maxBytes, bytes, &r);
    } else if (!S_ISREG(st.st_mode)) {
        r.error = KindOf(st.st_mode);
    } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > rules.maxBytes) {
        r.error = TooLarge(static_cast<unsigned long long>(st.st_size), rules.maxBytes);
    } else {
        ReadAll(fd, static_cast<size_t>(st.st_size), rules.maxBytes, bytes, &r);
    }
    ::close(fd);
    // ReadAll already empties the buffer on its own failures; this also covers the failures
    // decided before it ran.
    if (!r.ok) bytes->clear();
    return r;
}

}  // namespace

const char* KindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    if (S_ISLNK(mode)) return "is a symbolic link, not a regular file";
    return "is not a regular file";
}

ReadResult ReadFile(const std::string& path, const ReadRules& rules, std::string* bytes) {
    return ReadInto(path, rules, bytes);
}

ReadResult ReadFile(const std::string& path, const ReadRules& rules, std::vector<char>* bytes) {
    return ReadInto(path, rules, bytes);
}

ReadResult ReadOpenFile(int fd, size_t maxBytes, std::string* bytes) {
    ReadResult r;
    bytes->clear();
    struct stat st {};
    // The offset must land at 0 so the read starts at the file's beginning, wherever the
    // descriptor stood.
    if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        r.error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.error = KindOf(st.st_mode);
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.error = TooLarge(static_cast<unsigned long long>(st.st_size), maxBytes);
    } else {
        ReadAll(fd, static_cast<size_t>(st.st_size), maxBytes, bytes, &r);
    }
    if (!r.ok) bytes->clear();
    return r;
}

}  // namespace orbiline::fileio
