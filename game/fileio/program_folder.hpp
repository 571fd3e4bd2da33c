// Where the running program stands: the programs look for their pictures from there, and
// the SDL display falls back to it when it is given no folder.
#pragma once
#include <string>

namespace orbiline::fileio {

// The running program's folder (from /proc/self/exe), "." if unknown.
std::string ExecutableFolder();

}  // namespace orbiline::fileio
