// orbiline-verify: `orbiline-replay --verify` as a program of its own, for the scoreboard's
// sandbox. The same judge (app/verify/) without a font engine, SDL or the PNG and sound
// codecs, so that it starts in milliseconds: no caption size ever reaches a verdict.
#include <string>

#include "programs/cli.hpp"
#include "programs/folders.hpp"
#include "programs/replay/verify_command.hpp"

namespace {

const orbiline::cli::Program kProgram{
    "orbiline-verify",
    "FILE",
    "Judges a ranked recording for the scoreboard: one JSON line with the verdict (as orbiline-replay "
    "--verify).",
    {
        {"--verify", "", "accepted and implied, so that the two programs take the same command line"},
        {"--seed", "SEED", "the ticket's seed, 16 lowercase hexadecimal digits"},
        {"--mode", "MODE", "the ticket's mode, normal or endless"},
        {"--max-frames", "N", "refuse a recording of more than N frames unplayed"},
    },
};

}  // namespace

int main(int argc, char** argv) {
    orbiline::cli::EndCleanlyOnUncaught(kProgram);
    auto parsed = orbiline::cli::Parse(kProgram, ORBILINE_VERSION, argc, argv);
    if (!parsed.arguments) return parsed.exitStatus;
    const std::string pictures =
        orbiline::folders::Resolve(orbiline::folders::ExecutableFolder(), "", {}).data;
    return orbiline::verify::VerifyCommand(kProgram, *parsed.arguments, pictures);
}
