/*
 * Finds the running program's folder by reading the /proc/self/exe link, and falls back to "."
 * when the link cannot be read or its target has no folder part.
 */
#include "game/fileio/program_folder.hpp"

#include <unistd.h>

#include <vector>

#include "game/fileio/paths.hpp"

namespace orbiline::fileio {

std::string ExecutableFolder() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return ".";
        // readlink adds no terminator and fills the whole buffer when the target is cut short, so
        // a full buffer is retried at double the size.
        if (static_cast<size_t>(n) < buf.size()) {
            const std::string parent = ParentOf(std::string(buf.data(), static_cast<size_t>(n)));
            return parent.empty() ? "." : parent;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace orbiline::fileio
