// Writing a file so that it is either wholly old or wholly new: the content goes to an
// exclusive temporary of a fresh name beside the target (nothing planted there, a link or
// a hard link, can be written through), is flushed to disk and renamed over the target,
// which keeps its mode.
#pragma once
#include <string>
#include <vector>

namespace orbiline::fileio {

// The name every temporary of `path` starts with; the rest is random.
std::string TempPrefix(const std::string& path);

// The names of the entries beside `path` that start as its temporaries do (files, links and
// anything else planted there), for a clean-up that decides which to remove.
std::vector<std::string> TemporariesOf(const std::string& path);

// A fresh temporary beside `path` (mode 0600 until committed), open for writing; its name
// in *tempPath. -1 with *error set on failure.
int CreateTemporary(const std::string& path, std::string* tempPath, std::string* error);

// Gives the temporary the mode of the file it replaces (0644 less the umask for a new one),
// flushes it, closes `fd` and renames it over `path`. On failure `path` is untouched, the
// temporary is removed and *error says why.
// Flush::No is for a cache that can be made again: still wholly old or wholly new once
// written, but a crash soon after may lose it, and no disk flush holds the program up.
enum class Flush { Yes, No };
bool CommitTemporary(int fd, const std::string& tempPath, const std::string& path, std::string* error,
                     Flush flush = Flush::Yes);

// Both in one: `path` replaced by `content`.
bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string* error,
                           Flush flush = Flush::Yes);

// Writes all of `content` to `fd`; errno on failure (ENOSPC for a full disk).
bool WriteAll(int fd, const char* data, size_t size);

}  // namespace orbiline::fileio
