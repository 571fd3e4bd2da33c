// The keys of the player's choosing and the audio device, without a screen or a sound card
// (SDL's dummy drivers).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/render/display.hpp"
#include "platform/sdl/audio_out.hpp"
#include "platform/sdl/keymap.hpp"
#include "platform/sdl/screen.hpp"
#include "platform/sdl/title_hint.hpp"

namespace orbiline {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST(KeyMap, DefaultsAreTodaysKeys) {
    const KeyMap map;
    EXPECT_EQ(map.GameKeyOf(SDLK_z), VK_Z);
    EXPECT_EQ(map.GameKeyOf(SDLK_x), VK_X);
    EXPECT_EQ(map.GameKeyOf(SDLK_c), VK_C);
    EXPECT_EQ(map.GameKeyOf(SDLK_UP), VK_UP);
    for (SDL_Keycode k : {SDLK_p, SDLK_PAUSE, SDLK_ESCAPE}) EXPECT_TRUE(map.Is(Action::Pause, k));
    EXPECT_TRUE(map.Is(Action::Mute, SDLK_m));
    EXPECT_TRUE(map.Is(Action::Fullscreen, SDLK_F11));
    // Keys of no game action pass as they are (a pause key on the title is an ordinary key).
    EXPECT_EQ(map.GameKeyOf(SDLK_p), 'P');
    EXPECT_EQ(map.GameKeyOf(SDLK_F1), 0);
    EXPECT_EQ(map.Describe(Action::Pause), "P, Pause, Escape");
}

// Esc and Q quit on the title unless the player gave them to an action the title or play
// uses: fire on Q must start the game, not end it.
TEST(KeyMap, TitleQuitKeysGivenToAnAction) {
    EXPECT_FALSE(KeyMap().HeldByGameAction(SDLK_q));
    EXPECT_FALSE(KeyMap().HeldByGameAction(SDLK_ESCAPE));  // pausing is no title action
    std::vector<std::string> warnings;
    const KeyMap map = KeyMap::FromSettings({{"fire", "Q"}, {"pause", "P"}, {"mute", "Escape"}}, &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(map.HeldByGameAction(SDLK_q));
    EXPECT_TRUE(map.HeldByGameAction(SDLK_ESCAPE));
}

struct Case {
    const char* what;
    Lines lines;
    std::vector<std::pair<SDL_Keycode, int>> gameKeys;  // key -> what the game gets
    std::vector<std::string> warned;                    // each warning line holds these, in order
};

TEST(KeyMap, ChosenKeysConflictsAndBadNames) {
    const Case cases[] = {
        {"fire on Space and Return; Z does nothing",
         {{"fire", "Space, Return"}},
         {{SDLK_SPACE, VK_Z}, {SDLK_RETURN, VK_Z}, {SDLK_z, 0}},
         {}},
        {"one hand: WASD, keypad names",
         {{"up", "W"}, {"left", "A"}, {"down", "S"}, {"right", "D"}, {"fire", "Keypad 5"}},
         {{SDLK_w, VK_UP},
          {SDLK_a, VK_LEFT},
          {SDLK_s, VK_DOWN},
          {SDLK_d, VK_RIGHT},
          {SDLK_KP_5, VK_Z},
          {SDLK_UP, 0}},
         {}},
        {"fire and dust swapped", {{"fire", "X"}, {"dust", "Z"}}, {{SDLK_x, VK_Z}, {SDLK_z, VK_X}}, {}},
        {"names in any case", {{"shield", "left shift"}}, {{SDLK_LSHIFT, VK_C}, {SDLK_c, 0}}, {}},
        {"X given to fire while dust keeps it",
         {{"fire", "X"}},
         {{SDLK_z, VK_Z}, {SDLK_x, VK_X}},
         {"fire: X is also given to dust; fire keeps its default keys"}},
        {"Q given to two chosen actions: both back to defaults",
         {{"fire", "Q"}, {"dust", "Q"}},
         {{SDLK_z, VK_Z}, {SDLK_x, VK_X}, {SDLK_q, 'Q'}},
         {"fire: Q is also given to dust", "dust: Q is also given to fire"}},
        {"mute on P, a pause key", {{"mute", "P"}}, {{SDLK_p, 'P'}}, {"mute: P is also given to pause"}},
        {"an unknown name",
         {{"fire", "Space, Banana"}},
         {{SDLK_z, VK_Z}, {SDLK_SPACE, ' '}},
         {"fire: no key is called \"Banana\"; fire keeps its default keys"}},
        {"an empty list", {{"dust", " , "}}, {{SDLK_x, VK_X}}, {"dust: no keys given"}},
        {"an unknown action", {{"jump", "Space"}}, {{SDLK_SPACE, ' '}}, {"jump: no such action"}},
        // Bytes of the file that no keyboard gives: refused, and quoted so the terminal never
        // acts on them.
        {"text after a NUL",
         {{"fire", std::string("Space\0Banana", 12)}},
         {{SDLK_SPACE, ' '}, {SDLK_z, VK_Z}},
         {"fire: no key is called \"Space\\x00Banana\""}},
        {"a control byte", {{"fire", "\tSpace\x1b[2J"}}, {{SDLK_SPACE, ' '}}, {"\"Space\\x1b[2J\""}},
        {"an escape in an action's name",
         {{"ju\x1b]0;x\amp", "Space"}},
         {},
         {"ju\\x1b]0;x\\x07mp: no such action"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const KeyMap map = KeyMap::FromSettings(c.lines, &warnings);
        for (const auto& [key, vk] : c.gameKeys)
            EXPECT_EQ(map.GameKeyOf(key), vk) << c.what << ": " << SDL_GetKeyName(key);
        ASSERT_EQ(warnings.size(), c.warned.size()) << c.what;
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_NE(warnings[i].find(c.warned[i]), std::string::npos) << c.what << ": " << warnings[i];
    }
}

// The title names the key that starts, the first of the fire keys in force: the player's own,
// or the default when the player's list was refused.
TEST(StartHint, NamesThePlayersStartKey) {
    struct Row {
        Lines keys;
        const char* japanese;
        const char* english;
    };
    const Row rows[] = {
        {{}, "Zキーでスタート", "Press Z to start"},
        {{{"fire", "Space, Z"}}, "Spaceキーでスタート", "Press Space to start"},
        {{{"fire", "Left Ctrl"}}, "Left Ctrlキーでスタート", "Press Left Ctrl to start"},
        {{{"fire", "Keypad 5"}, {"dust", "Z"}}, "Keypad 5キーでスタート", "Press Keypad 5 to start"},
        {{{"fire", "X"}}, "Zキーでスタート", "Press Z to start"},  // X is dust's: fire keeps Z
    };
    for (const Row& r : rows) {
        std::vector<std::string> warnings;
        const KeyMap keys = KeyMap::FromSettings(r.keys, &warnings);
        EXPECT_EQ(StartHintText(keys, false), r.japanese);
        EXPECT_EQ(StartHintText(keys, true), r.english);
    }
}

// The hint sits in the white strip under the title's menu (whose second entry ends about 300
// pixels down), inside the picture even for a long key name, and is drawn in a grey a player
// can read on white.
TEST(StartHint, DrawnUnderTheMenuInsideThePicture) {
    media::TextRenderer text;
    for (const char* hint : {"Zキーでスタート", "Press Left Ctrl to start"}) {
        Surface image(292, 366, RGB(255, 255, 255));
        DrawStartHint(image, text, hint);
        int x0 = image.Width(), y0 = image.Height(), x1 = -1, y1 = -1, dark = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const Color c = image.Pixel(x, y);
                if (c == RGB(255, 255, 255)) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                dark += (c & 0xFF) < 160;
            }
        ASSERT_GE(x1, 0) << hint << ": nothing drawn";
        EXPECT_GT(y0, 305) << hint;
        EXPECT_LT(y1, 360) << hint;
        EXPECT_GT(x0, 0) << hint;
        EXPECT_LT(x1, 291) << hint;
        EXPECT_LT(std::abs((x0 + x1) / 2 - 146), 3) << hint << ": centred";
        EXPECT_GT(dark, 20) << hint;
        // The window composes this box afresh before drawing the hint again: every letter
        // pixel must be inside it, or a stale copy would darken.
        const PixelBox box = StartHintBox(image.Width(), image.Height(), text, hint);
        EXPECT_TRUE(box.X0 <= x0 && x1 < box.X1 && box.Y0 <= y0 && y1 < box.Y1)
            << hint << ": drawn " << x0 << "," << y0 << ".." << x1 << "," << y1 << " outside its box "
            << box.X0 << "," << box.Y0 << ".." << box.X1 << "," << box.Y1;
    }
}

// --watch hears the player's mute keys (M by default) as it hears Esc and P.
TEST(KeyMap, WatchViewerKeys) {
    std::string error;
    ASSERT_TRUE(StartVideo(&error)) << error;
    media::TextRenderer text;
    Screen screen(text);
    std::vector<std::string> warnings;
    const KeyMap defaults, chosen = KeyMap::FromSettings({{"mute", "F2"}}, &warnings);
    struct Row {
        SDL_Keycode key;
        bool repeat;
        const KeyMap& keys;
        Screen::Viewer seen;
    };
    for (const Row& r : {Row{SDLK_m, false, defaults, Screen::Viewer::Mute},
                         Row{SDLK_m, true, defaults, Screen::Viewer::Other},  // held: one switch only
                         Row{SDLK_F2, false, chosen, Screen::Viewer::Mute},
                         Row{SDLK_m, false, chosen, Screen::Viewer::Other},
                         Row{SDLK_p, false, chosen, Screen::Viewer::Pause},
                         Row{SDLK_ESCAPE, false, chosen, Screen::Viewer::Quit}}) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = r.key;
        e.key.repeat = r.repeat;
        e.key.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        EXPECT_EQ(screen.NextViewerEvent(0, r.keys), r.seen)
            << SDL_GetKeyName(r.key) << " repeat " << r.repeat;
    }
    StopVideo();
}

// The clips played on SDL's dummy audio driver: the device runs while something sounds and
// is paused again once it is over; muted, nothing starts.
TEST(AudioOut, PlaysThenPausesAndMuteIsSilent) {
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    AudioOut audio(ORBILINE_ASSETS_DIR, {80, false});
    ASSERT_TRUE(audio.Open());
    EXPECT_FALSE(audio.Running());  // paused while nothing sounds
    audio.Play({{sound::Sound::Shot, 0, 1}});
    EXPECT_TRUE(audio.Running());
    // The shot lasts 50 ms; the dummy driver plays in real time.
    for (int i = 0; i < 100 && audio.Running(); ++i) {
        SDL_Delay(10);
        audio.Idle();
    }
    EXPECT_FALSE(audio.Running());
    audio.SetMuted(true);
    audio.Play({{sound::Sound::BossExplode, 0, 1}});
    EXPECT_FALSE(audio.Running());
    audio.SetMuted(false);
    audio.Play({{sound::Sound::BossExplode, 0, 1}});
    EXPECT_TRUE(audio.Running());
    audio.SetMuted(true);  // muting cuts what sounds
    EXPECT_FALSE(audio.Running());
}

// Without a sound server, opening the sound leaves nothing behind: no folders of a sound
// server's client in the home folder or the scratch folder.
TEST(AudioOut, NoSoundServerLeavesNothingBehind) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("orbiline-nopulse-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path home = root / "home", tmp = root / "tmp";
    fs::create_directories(home);
    fs::create_directories(tmp);
    const pid_t child = ::fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("PULSE_SERVER");
        unsetenv("SDL_AUDIODRIVER");
        {
            AudioOut audio(ORBILINE_ASSETS_DIR, {80, false});
            audio.Play({{sound::Sound::Shot, 0, 1}});
            audio.Close();
        }
        SDL_Quit();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const fs::path& dir : {home, tmp})
        for (const auto& e : fs::recursive_directory_iterator(dir)) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    fs::remove_all(root);
}

// How often the device's thread has been put to sleep and woken so far (-1: no such thread).
long AudioThreadWakeups() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind("SDLAudioP", 0) != 0) continue;
        std::ifstream status(task.path() / "status");
        long n = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) n = std::stol(line.substr(24));
        return n;
    }
    return -1;
}

// Silence costs no wakeups: the dummy driver's thread would otherwise sleep and wake for
// each 11 ms buffer. Closing the device while it is held asleep must not hang.
TEST(AudioOut, ThreadSleepsWhileNothingSounds) {
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    for (bool soundedFirst : {false, true}) {
        SCOPED_TRACE(soundedFirst ? "after a sound" : "from the start");
        AudioOut audio(ORBILINE_ASSETS_DIR, {80, false});
        ASSERT_TRUE(audio.Open());
        if (soundedFirst) {
            audio.Play({{sound::Sound::Shot, 0, 1}});
            for (int i = 0; i < 100 && audio.Running(); ++i) {
                SDL_Delay(10);
                audio.Idle();
            }
            ASSERT_FALSE(audio.Running());
        }
        // On a busy machine the thread may take a while to reach the lock it then sleeps on.
        SDL_Delay(150);
        const long before = AudioThreadWakeups();
        ASSERT_GE(before, 0);
        SDL_Delay(300);
        EXPECT_LE(AudioThreadWakeups() - before, 2);
        // A sound wakes it, and it runs until the sound is over.
        audio.Play({{sound::Sound::Shot, 0, 1}});
        EXPECT_TRUE(audio.Running());
        long woke = 0;
        for (int i = 0; i < 100 && (woke = AudioThreadWakeups() - before) < 2; ++i) SDL_Delay(10);
        EXPECT_GE(woke, 2);
    }
    // The last device was closed while sounding; one closed while held asleep:
    AudioOut audio(ORBILINE_ASSETS_DIR, {80, false});
    ASSERT_TRUE(audio.Open());
    audio.Close();
    EXPECT_FALSE(audio.Open());
    audio.Play({{sound::Sound::Shot, 0, 1}});
    EXPECT_FALSE(audio.Running());
}

// Opened later (the game: once its window is shown), nothing is read or opened before
// Start; a sound asked for first opens it and is heard, not lost.
TEST(AudioOut, OpenedLaterOrByTheFirstSound) {
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    {
        AudioOut audio(ORBILINE_ASSETS_DIR, {80, false}, AudioOut::When::Later);
        EXPECT_FALSE(audio.Open());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        audio.Idle();
        audio.Play({});
        EXPECT_FALSE(audio.Open());
        audio.Start();
        EXPECT_TRUE(audio.Open());
        EXPECT_FALSE(audio.Running());
        // Every clip is read at the start, none on a sound (in a frame).
        EXPECT_EQ(audio.ClipsHeld(), static_cast<int>(sound::AllFileNames().size()));
        audio.Start();  // once only
        EXPECT_TRUE(audio.Open());
    }
    AudioOut audio(ORBILINE_ASSETS_DIR, {80, false}, AudioOut::When::Later);
    audio.Play({{sound::Sound::Shot, 0, 1}});
    EXPECT_TRUE(audio.Open());
    EXPECT_TRUE(audio.Running());
    EXPECT_EQ(audio.ClipsHeld(), static_cast<int>(sound::AllFileNames().size()));
}

TEST(AudioOut, NoDeviceMeansOneLineAndSilence) {
    struct Case {
        const char* driver;
        const char* folder;
        const char* said;
    };
    // alsa with a device it does not know: the sound library's own complaints stay unseen.
    for (const Case& c : {Case{"no-such-driver", ORBILINE_ASSETS_DIR, "no sound"},
                          Case{"alsa", ORBILINE_ASSETS_DIR, "no sound"},
                          Case{"dummy", "/nonexistent", "cannot read the sound"}}) {
        ASSERT_EQ(setenv("SDL_AUDIODRIVER", c.driver, 1), 0);
        ASSERT_EQ(setenv("AUDIODEV", "orbiline-no-such-device", 1), 0);
        ::testing::internal::CaptureStderr();
        {
            AudioOut audio(c.folder, {});
            EXPECT_FALSE(audio.Open()) << c.driver;
            audio.Play({{sound::Sound::Shot, 0, 1}});  // does nothing, waits for nothing
            audio.Idle();
            EXPECT_FALSE(audio.Running());
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    ASSERT_EQ(unsetenv("AUDIODEV"), 0);
}

}  // namespace
}  // namespace orbiline
