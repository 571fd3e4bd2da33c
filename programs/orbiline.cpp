// The game: the real window, start-up, then events until the game or the user ends it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/recording.hpp"
#include "app/watch.hpp"
#include "platform/media/font_choice.hpp"
#include "platform/sdl/sdl_display.hpp"
#include "programs/cli.hpp"
#include "programs/folders.hpp"
#include "shell/form1.hpp"

namespace {

// One row per option; --help, the man page check and the parser all read this table.
const orbiline::cli::Program kProgram{
    "orbiline",
    "",
    "A vertical shoot-'em-up: arrows move, Z fires (and starts), X launches the dust shot, C raises the "
    "shield.",
    {
        {"--save-dir", "DIR", "keep the high scores (Dat.dat) in DIR, created if needed"},
        {"--scale", "N", "open the window at N times the game's size (clamped to what fits the screen)"},
        {"--fullscreen", "", "start in fullscreen (F11 or Alt+Enter switches)"},
        {"--record", "FILE", "also write the game to FILE as a demo, as it is played"},
        {"--language", "CODE",
         "the words of the menu, the chain and the end messages: ja (the default) or en"},
        {"--watch", "FILE", "play the demo FILE again in the window (Esc ends, P pauses); nothing is saved"},
    },
};

}  // namespace

int main(int argc, char** argv) {
    orbiline::cli::EndCleanlyOnUncaught(kProgram);
    auto parsed = orbiline::cli::Parse(kProgram, ORBILINE_VERSION, argc, argv);
    if (!parsed.arguments) return parsed.exitStatus;
    const orbiline::cli::Arguments& args = *parsed.arguments;
    const auto folders = orbiline::folders::Resolve(
        orbiline::folders::ExecutableFolder(), args.Value("--save-dir"), orbiline::folders::FromProcess());

    orbiline::WindowOptions options;
    options.settingsPath = orbiline::SettingsPath();
    options.fullscreen = args.Has("--fullscreen");
    if (args.Has("--scale")) {
        const std::string text = args.Value("--scale");
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end || n < 1 || n > 100)
            return orbiline::cli::Fail(kProgram, "--scale wants a whole number from 1 to 100");
        options.scale = static_cast<int>(n);
    }
    // The caption faces fontconfig chose are remembered between runs (and asked again when
    // the font set-up changes): fontconfig's start-up is the longest part of the game's.
    orbiline::Language language = orbiline::Language::Japanese;
    const bool languageGiven = args.Has("--language");
    if (languageGiven && !orbiline::ParseLanguage(args.Value("--language"), &language))
        return orbiline::cli::Fail(kProgram, "--language wants ja or en");
    orbiline::media::UseFontChoiceFile(orbiline::media::DefaultFontChoiceFile());
    if (args.Has("--watch")) {
        if (args.Has("--record"))
            return orbiline::cli::Fail(kProgram, "--watch plays no game of its own to --record");
        if (languageGiven)
            return orbiline::cli::Fail(kProgram, "--watch shows a demo in the language it was played in");
        // A copy of the save folder serves the watched game: the player's files stay as they are.
        return orbiline::watch::Watch({args.Value("--watch"), folders.data,
                                       folders.save.empty() ? folders.data : folders.save, options.scale});
    }
    // Refused before the window opens: a game that could not be kept is not started.
    if (args.Has("--record")) {
        const std::string problem = orbiline::GameRecording::RecordTargetProblem(args.Value("--record"));
        if (!problem.empty()) return orbiline::cli::Fail(kProgram, problem);
    }
    auto display = std::make_unique<orbiline::SdlDisplay>(options);
    display->SetFolders(folders.data, folders.save);
    // Every game is recorded; the random values of start-up too.
    auto recording = std::make_unique<orbiline::GameRecording>(args.Value("--record"), display->SaveFolder(),
                                                               display->SaveFolder() != display->AppPath(),
                                                               ORBILINE_VERSION);
    display->SetHooks(recording.get());
    orbiline::SdlDisplay::SetSignalHook(&orbiline::GameRecording::OnSignal);
    // A new star field and enemy order every run.
    const auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto form = std::make_unique<orbiline::Form1>(*display, seed * 0x9E3779B97F4A7C15ull);
    recording->Listen(form->random);
    if (!languageGiven) orbiline::ParseLanguage(display->Settings().language, &language);
    form->language = language;
    form->Form_Load();  // start-up runs before the window is shown
    recording->Begin(*form, *display);
    display->Run();
}
