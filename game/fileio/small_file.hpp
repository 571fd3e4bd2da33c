// Reading files the game did not write itself this second (pictures, the high-score table,
// settings, the font choice, demos) so that nothing at the name can hang the game or
// exhaust its memory: opened without blocking (a FIFO or a device is refused, never waited
// on), only regular files, and never more than a bound that fits the kind of file.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace orbiline::fileio {

struct ReadResult {
    bool ok = false;
    // errno of a failed open (ENOENT: there is no such file), 0 for every other outcome.
    int openErrno = 0;
    // Why the read failed, readable on its own ("is a FIFO, not a regular file").
    std::string error;
};

struct ReadRules {
    size_t maxBytes = 0;
    // False where a link is not expected (a temporary the game named itself): refused.
    bool followLinks = true;
    // A FIFO is read to its end within the bound (a demo piped in on purpose) rather than
    // refused; one with no writer reads as empty.
    bool acceptFifo = false;
};

// Reads the whole of `path` into *bytes when it is what `rules` allow; on failure *bytes is
// empty. Running out of memory is a failure with a reason too, never an exception.
ReadResult ReadFile(const std::string& path, const ReadRules& rules, std::string* bytes);
ReadResult ReadFile(const std::string& path, const ReadRules& rules, std::vector<char>* bytes);
// The same from an open descriptor (the game's own file, read back), from its start.
ReadResult ReadOpenFile(int fd, size_t maxBytes, std::string* bytes);

// A regular file of at most `maxBytes`, links followed.
inline ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::vector<char>* bytes) {
    return ReadFile(path, {maxBytes}, bytes);
}
inline ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes) {
    return ReadFile(path, {maxBytes}, bytes);
}

// What `mode` is when it is not a regular file ("is a FIFO, not a regular file").
const char* KindOf(unsigned mode);

}  // namespace orbiline::fileio
