// The game: the real window, start-up, then events until the game or the user ends it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "app/game_sound.hpp"
#include "app/ranked_play.hpp"
#include "app/recording.hpp"
#include "app/watch.hpp"
#include "game/core/form1.hpp"
#include "platform/fonts/font_choice.hpp"
#include "platform/sdl/audio_out.hpp"
#include "platform/sdl/sdl_display.hpp"
#include "platform/sdl/title_hint.hpp"
#include "programs/cli.hpp"
#include "programs/folders.hpp"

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
        {"--watch", "FILE",
         "play the demo FILE again in the window (Esc ends, P pauses, M mutes); nothing is saved"},
        {"--mute", "", "start with the sound off (M switches)"},
        {"--board", "URL",
         "play a ranked game for the board at URL: its ticket's seed, the game sent to it at the end"},
        {"--name", "NAME", "with a board: the name the game goes under (1 to 16 characters)"},
        {"--mode", "MODE", "with a board: the mode of the ranked game, normal (the default) or endless"},
    },
    "The default keys: arrows move (Up and Down choose the mode on the title), Z fires and starts,\n"
    "X launches the dust shot, C raises the shield, P, Pause or Esc pause, M switches the sound,\n"
    "F11 or Alt+Enter switches fullscreen; on the title Esc or Q quits.\n"
    "\n"
    "Settings, in $XDG_CONFIG_HOME/orbiline/settings.ini (default ~/.config/orbiline/):\n"
    "  [window]  scale=N, fullscreen=0|1 (kept as you choose them); fit=whole|sharp (set by\n"
    "            hand: fullscreen by whole factors, or filling the screen with sharp pixels)\n"
    "  [sound]   volume=0..100, mute=0|1\n"
    "  [keys]    up, down, left, right, fire, dust, shield, pause, mute, fullscreen: each a list\n"
    "            of SDL key names separated by commas, e.g. fire = Space, Z\n"
    "  [game]    language=ja|en (set by hand; --language wins)\n"
    "  [board]   url=URL, name=NAME (set by hand: every game is ranked on that board; --board,\n"
    "            --name win)\n"
    "A key given to two actions, an unknown name or an empty list keeps that action on its\n"
    "default keys, with a line on stderr.\n",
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
        std::vector<std::string> warnings;
        const orbiline::WindowSettings chosen = orbiline::LoadSettings(options.settingsPath, &warnings);
        for (const std::string& w : warnings) std::fprintf(stderr, "orbiline: %s\n", w.c_str());
        std::vector<std::string> keyWarnings;
        const orbiline::KeyMap keys = orbiline::KeyMap::FromSettings(chosen.keys, &keyWarnings);
        for (const std::string& w : keyWarnings)
            std::fprintf(stderr, "orbiline: settings.ini %s\n", w.c_str());
        return orbiline::watch::Watch({args.Value("--watch"), folders.data,
                                       folders.save.empty() ? folders.data : folders.save, options.scale,
                                       chosen.volume, chosen.mute || args.Has("--mute"), keys});
    }
    if (args.Has("--board") && args.Has("--watch"))
        return orbiline::cli::Fail(kProgram, "--watch plays no game of its own for a board");
    // A ranked game: the ticket is asked for now, and taken once the window is ready.
    // The window names any bad entry when it reads the file again.
    std::vector<std::string> unused;
    const orbiline::WindowSettings chosen = orbiline::LoadSettings(options.settingsPath, &unused);
    const std::string boardUrl = args.Has("--board") ? args.Value("--board") : chosen.boardUrl;
    if (boardUrl.empty() && (args.Has("--name") || args.Has("--mode")))
        return orbiline::cli::Fail(kProgram,
                                   "--name and --mode go with a board (--board URL, or [board] url)");
    bool endless = false;
    if (args.Has("--mode")) {
        const std::string mode = args.Value("--mode");
        if (mode != "normal" && mode != "endless")
            return orbiline::cli::Fail(kProgram, "--mode wants normal or endless");
        endless = mode == "endless";
    }
    std::unique_ptr<orbiline::RankedPlay> ranked;
    if (!boardUrl.empty()) {
        std::string why;
        const std::string base = orbiline::board::BaseUrl(boardUrl, &why);
        const std::string name = args.Has("--name") ? args.Value("--name") : chosen.boardName;
        if (base.empty() || name.empty() || !orbiline::board::NameProblem(name).empty()) {
            if (base.empty())
                why = why + " (\"" + boardUrl + "\")";
            else if (name.empty())
                why = "a ranked game needs a name: --name NAME, or [board] name in settings.ini";
            else
                why = "the name \"" + name + "\" would be refused: " + orbiline::board::NameProblem(name);
            if (args.Has("--board") || args.Has("--name")) return orbiline::cli::Fail(kProgram, why);
            std::fprintf(stderr, "orbiline: settings.ini [board]: %s; this game is not ranked\n",
                         why.c_str());
        } else {
            ranked = std::make_unique<orbiline::RankedPlay>(orbiline::RankedPlay::Setup{base, name, endless});
        }
    }
    // Refused before the window opens: a game that could not be kept is not started.
    if (args.Has("--record")) {
        const std::string problem = orbiline::GameRecording::RecordTargetProblem(args.Value("--record"));
        if (!problem.empty()) return orbiline::cli::Fail(kProgram, problem);
    }
    auto display = std::make_unique<orbiline::SdlDisplay>(options);
    display->SetFolders(folders.data, folders.save);
    // The sounds: a device that cannot be had leaves the game silent, never waiting.
    // Opened once the window shows its first picture.
    static orbiline::AudioOut audio(
        folders.data, {display->Settings().volume, display->Settings().mute || args.Has("--mute")},
        orbiline::AudioOut::When::Later);
    display->SetAudio(&audio);
    // Every game is recorded; the random values of start-up too.
    auto recording = std::make_unique<orbiline::GameRecording>(args.Value("--record"), display->SaveFolder(),
                                                               display->SaveFolder() != display->AppPath(),
                                                               ORBILINE_VERSION);
    // The sounds follow the keys and frames in front of the recording.
    static orbiline::GameSound sound(audio, recording.get());
    display->SetHooks(&sound);
    orbiline::SdlDisplay::SetSignalHook(&orbiline::GameRecording::OnSignal);
    if (!languageGiven) orbiline::ParseLanguage(display->Settings().language, &language);
    const bool english = language == orbiline::Language::English;
    // The game is shown through the ranked play when it has its ticket; without one it is an
    // ordinary game, and the title says so.
    orbiline::Display* shown = display.get();
    std::string rankedNote;
    if (ranked) {
        if (ranked->TakeTicket()) {
            ranked->Wrap(*display, *recording,
                         args.Has("--record") ? args.Value("--record") : display->SaveFolder() + "/last.demo",
                         language);
            shown = ranked.get();
            rankedNote = english ? " (ranked)" : " (ランキング)";
        } else {
            std::fprintf(stderr, "orbiline: %s\n", ranked->Unranked().c_str());
            rankedNote = english ? " (unranked: no board)" : " (ボードなし)";
        }
    }
    // A new star field and enemy order every run; a ranked game's follow from its ticket.
    const auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto form = std::make_unique<orbiline::Form1>(*shown, seed * 0x9E3779B97F4A7C15ull);
    recording->Listen(form->random);
    if (shown != display.get())
        form->PlayRanked({ranked->Ticket().id, ranked->Ticket().seed, ranked->Ticket().mode == "endless"});
    form->language = language;
    display->SetStartHint(orbiline::StartHintText(display->Keys(), english) + rankedNote);
    form->Form_Load();  // start-up runs before the window is shown
    recording->Begin(*form, *display);
    sound.Begin(*form);
    display->Run();
}
