// The few path and folder operations the game needs, on POSIX calls: the game binary
// carries no filesystem library (it would bring the C++ runtime's stream and locale code
// along, some of the game's memory and start-up time).
#pragma once
#include <cstddef>
#include <string>

namespace orbiline::fileio {

// Makes `path` and every missing folder above it (0777 before the umask). True when it
// exists as a folder afterwards; otherwise errno tells why.
bool MakeDirectories(const std::string& path);

bool IsRegularFile(const std::string& path);

// Why files cannot be made in `folder` ("\"x\" is not a folder"), "" when they can.
std::string FolderProblem(const std::string& folder);

// "a/b/c" -> "a/b", "/a" -> "/", "a" -> "" (no folder part).
std::string ParentOf(const std::string& path);
// The last component: "a/b.demo" -> "b.demo"; empty when the path ends with '/'.
std::string BaseName(const std::string& path);

// `path` made absolute against the current folder, with "." and ".." components and
// repeated slashes resolved by their text alone (no links are followed), no trailing slash.
std::string AbsoluteNormal(const std::string& path);

// An XDG base folder: `value` (an XDG_*_HOME variable) when it is absolute, else
// `home`/`fallback` (".config"); "" when neither is usable. No trailing slash.
std::string XdgBase(const std::string& value, const std::string& home, const char* fallback);
// The same from the environment: XdgFolder("XDG_CONFIG_HOME", ".config").
std::string XdgFolder(const char* variable, const char* fallback);

// The folder for scratch files: TMPDIR when it names one, else /tmp.
std::string TempFolder();

// Copies a regular file of at most `maxBytes` to `to`, a name that must not exist yet
// (mode 0644). False with *error set on failure.
bool CopyFile(const std::string& from, const std::string& to, size_t maxBytes, std::string* error);

// Removes `path` and everything under it, following no links. Best effort.
void RemoveTree(const std::string& path);

}  // namespace orbiline::fileio
