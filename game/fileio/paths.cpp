/*
 * Path and folder helpers built directly on POSIX calls: making chains of folders, testing and
 * describing folders, splitting and normalizing path text, finding the XDG and scratch folders,
 * copying a small file and deleting a tree. ParentOf, BaseName and AbsoluteNormal work on the text
 * alone, except that AbsoluteNormal asks for the current folder. The others report failure through
 * errno or a message string. CopyFile reads through ReadFile and writes through WriteAll, so it
 * shares their size bound and their error texts.
 */
#include "game/fileio/paths.hpp"

#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orbiline::fileio {

bool MakeDirectories(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Every prefix ending before a '/' and the whole path, the parents first.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        // Prefixes that end in '/' come from doubled or trailing slashes and are skipped: "/a//b"
        // tries "/a", skips "/a/", then tries "/a//b". EEXIST passes because the entry may already
        // be there, even as a file, which the stat below catches.
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos) break;
    }
    struct stat st {};
    // EEXIST does not say the entry is a folder, so stat decides the result; it follows links, so
    // a link to a folder counts.
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderProblem(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return "the folder \"" + folder + "\" cannot be used: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "\"" + folder + "\" is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot make files in the folder \"" + folder + "\": " + std::strerror(errno);
    return "";
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    // Slashes just before the last one are dropped too, so "a//b" gives "a"; when only slashes
    // come before it, the parent is the root.
    const size_t end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AbsoluteNormal(const std::string& path) {
    std::string full = path;
    // The current folder is fetched into a buffer that doubles on ERANGE; on any other getcwd
    // failure the path comes back unchanged and still relative.
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE) return path;
            cwd.resize(cwd.size() * 2);
        }
        full = std::string(cwd.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    // Splitting at every '/' drops the empty parts of repeated slashes and each "."; ".." pops the
    // previous part but never climbs above the root. From "/x", "a/../.." gives "/". The bound
    // includes size() so a last part with no slash after it is still taken.
    for (size_t start = 0; start <= full.size();) {
        size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

namespace {
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

std::string XdgBase(const std::string& value, const std::string& home, const char* fallback) {
    // Relative values are to be ignored, as the base-directory rules say.
    if (!value.empty() && value[0] == '/') return WithoutTrailingSlash(value);
    if (home.empty()) return "";
    return WithoutTrailingSlash(home) + "/" + fallback;
}

std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    const char* home = std::getenv("HOME");
    return XdgBase(value ? value : "", home ? home : "", fallback);
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    struct stat st {};
    // TMPDIR counts only when it is absolute and names an existing folder; a relative or missing
    // one falls back to /tmp.
    if (tmp && tmp[0] == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
    return "/tmp";
}

bool CopyFile(const std::string& from, const std::string& to, size_t maxBytes, std::string* error) {
    std::string bytes;
    const ReadResult read = ReadFile(from, {maxBytes}, &bytes);
    if (!read.ok) {
        *error = "cannot read \"" + from + "\": " + read.error;
        return false;
    }
    // O_EXCL makes the open fail when `to` already exists, so no existing file is overwritten.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0 || !WriteAll(out, bytes.data(), bytes.size())) {
        *error = "cannot write \"" + to + "\": " + std::strerror(errno);
        // The message already holds the write's errno, taken before this close can change it.
        if (out >= 0) ::close(out);
        return false;
    }
    // A failing close can still report a lost write, so it counts as a write failure.
    if (::close(out) != 0) {
        *error = "cannot write \"" + to + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RemoveTree(const std::string& path) {
    ::nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, FTW*) {
            // FTW_DEPTH visits a folder's entries before the folder, so each folder is empty when
            // remove() reaches it; FTW_PHYS removes links themselves. Returning 0 keeps walking
            // past entries that could not be removed; 16 is the most descriptors nftw may hold
            // open.
            std::remove(p);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace orbiline::fileio
