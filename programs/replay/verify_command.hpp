// orbiline-replay --verify: the scoreboard's verifier on the command line (docs/board.md).
#pragma once
#include <string>

#include "programs/cli.hpp"

namespace orbiline::verify {

// Judges the one recording the arguments name and prints the verdict as one JSON line.
// Returns the exit status: 0 a verdict was printed, 2 bad arguments, 1 anything else.
// `pictures`: the folder of the game's pictures.
int VerifyCommand(const cli::Program& program, const cli::Arguments& args, const std::string& pictures);

}  // namespace orbiline::verify
