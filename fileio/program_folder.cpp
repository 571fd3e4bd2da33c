/*
 * Finds the folder of the running executable through the /proc/self/exe link, or "." when the link
 * cannot be read.
 */
#include "fileio/program_folder.hpp"

#include <filesystem>

namespace orbiline::fileio {

std::string ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return ".";
    return exe.parent_path().string();
}

}  // namespace orbiline::fileio
