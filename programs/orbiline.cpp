// The game: the real window, start-up, then events until the game or the user ends it.
#include <memory>

#include "platform/sdl/sdl_display.hpp"
#include "programs/cli.hpp"
#include "programs/folders.hpp"
#include "shell/form1.hpp"

namespace {

// One row per option; --help, the man page check and the parser all read this table.
const orbiline::cli::Program kProgram{
    "orbiline",
    "",
    "A vertical shoot-'em-up: arrows move, Z fires (and starts), X launches the dust shot, C raises the shield.",
    {
        {"--save-dir", "DIR", "keep the high scores (Dat.dat) in DIR, created if needed"},
    },
};

}  // namespace

int main(int argc, char** argv) {
    auto parsed = orbiline::cli::Parse(kProgram, ORBILINE_VERSION, argc, argv);
    if (!parsed.arguments) return parsed.exitStatus;
    const auto folders = orbiline::folders::Resolve(orbiline::folders::ExecutableFolder(),
                                                    parsed.arguments->Value("--save-dir"),
                                                    orbiline::folders::FromProcess());

    auto display = std::make_unique<orbiline::SdlDisplay>();
    display->SetFolders(folders.data, folders.save);
    auto form = std::make_unique<orbiline::Form1>(*display);
    form->Form_Load();  // start-up runs before the window is shown
    display->Run();
}
