/*
 * POSIX helpers for paths and files. They create a directory chain, test for a regular file, split
 * a path into parent and base, and make a path absolute and lexically normal. They also pick a
 * temporary folder, copy a file whole and delete a tree. Most of them report failure as false with
 * errno set; AbsoluteNormal falls back to its input, and RemoveTree reports nothing.
 */
#include "fileio/paths.hpp"

#include "fileio/small_file.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos) break;
    }
    struct stat st {};
    // EEXIST also comes from an existing file, so the final stat confirms that the whole path is a
    // directory.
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

std::string ParentOf(const std::string& path) {
    // Slashes before the last part are trimmed: "a//b" gives "a", "/b" gives "/", and "b" gives an
    // empty string.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    const size_t end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The result is lexical only, so symlinks are not resolved and ".." above the root is dropped:
// "/a/../../b" gives "/b". The buffer for getcwd doubles until the path fits, and any other getcwd
// error returns the input unchanged.
std::string AbsoluteNormal(const std::string& path) {
    std::string full = path;
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE) return path;
            cwd.resize(cwd.size() * 2);
        }
        full = std::string(cwd.data()) + "/" + path;
    }
    std::vector<std::string> parts;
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

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    struct stat st {};
    // TMPDIR is used only when it is absolute and names an existing directory.
    if (tmp && tmp[0] == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
    return "/tmp";
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    if (ReadWholeFile(from, &bytes) != WholeRead::kOk) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return false;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::write(out, bytes.data() + done, bytes.size() - done);
        // EINTR retries the write; a zero-byte write is reported as EIO, and the write's errno is
        // restored after close.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            const int saved = w < 0 ? errno : EIO;
            ::close(out);
            errno = saved;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return ::close(out) == 0;
}

// FTW_DEPTH visits the contents before their directory, so each directory is empty when removed,
// and FTW_PHYS removes symlinks rather than following them. Failed removals are ignored and the
// walk goes on, and 16 caps the directories open at once.
void RemoveTree(const std::string& path) {
    ::nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, FTW*) {
            std::remove(p);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace orbiline::fileio
