// Reading the game's own small files (pictures, the high-score table) so that nothing in
// the folder can hang the game or exhaust its memory: only regular files are read, opened
// without blocking (a FIFO or a device is refused, never waited on), and never more than a
// stated number of bytes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace orbiline::fileio {

struct ReadResult {
    bool ok = false;
    // errno of a failed open (ENOENT: there is no such file), 0 for every other outcome.
    int openErrno = 0;
    // Why the read failed, readable on its own ("not a regular file", "Permission denied").
    std::string error;
};

// Reads the whole of `path` into *bytes when it is a regular file of at most `maxBytes`.
ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::vector<char>* bytes);
ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes);

// Reads everything `path` gives until its end, whatever it is (a demo may come through a
// FIFO), with no bound: for files the caller trusts or checked. errno tells why it failed.
enum class WholeRead { kOk, kOpenFailed, kReadFailed };
WholeRead ReadWholeFile(const std::string& path, std::string* bytes);

}  // namespace orbiline::fileio
