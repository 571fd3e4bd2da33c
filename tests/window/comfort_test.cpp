// The window layer's comforts, without a screen (SDL's dummy video driver): the opening
// scale, the settings file, gamepads combined with the keyboard, and pause.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/input/gamepad.hpp"
#include "platform/sdl/sdl_display.hpp"
#include "platform/sdl/window_size.hpp"
#include "platform/settings/settings.hpp"
#include "support/fixture.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;

TEST(WindowSize, OpeningScaleFitsNinetyPercentOfTheUsableArea) {
    struct Case {
        int areaW, areaH, requested, want;
    };
    for (const Case& c :
         {Case{1920, 1080, 0, 2}, Case{1920, 1050, 0, 2}, Case{3840, 2160, 0, 5}, Case{2560, 1440, 0, 3},
          Case{640, 480, 0, 1}, Case{200, 200, 0, 1},  // nothing fits: 1
          Case{1920, 1080, 1, 1}, Case{1920, 1080, 9, 2}, Case{3840, 2160, 4, 4}, Case{3840, 2160, 100, 5},
          Case{200, 200, 3, 1}}) {
        EXPECT_EQ(OpeningScale(c.requested, FittingScale(292, 366, c.areaW, c.areaH)), c.want)
            << c.areaW << "x" << c.areaH << " asking " << c.requested;
    }
    // Exactly 90 %: 366 * 3 = 1098 = 0.9 * 1220.
    EXPECT_EQ(FittingScale(292, 366, 4000, 1220), 3);
    EXPECT_EQ(FittingScale(292, 366, 4000, 1219), 2);
}

TEST(WindowSize, ShownScaleAndCentring) {
    EXPECT_EQ(ShownScale(292, 366, 292, 366), 1);
    EXPECT_EQ(ShownScale(292, 366, 900, 740), 2);   // the height limits
    EXPECT_EQ(ShownScale(292, 366, 583, 2000), 1);  // the width limits
    EXPECT_EQ(ShownScale(292, 366, 100, 100), 1);
    const PixelRect r = CentredIn({0, 30, 1920, 1050}, 584, 732);
    EXPECT_EQ(r.X, 668);
    EXPECT_EQ(r.Y, 30 + 159);
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orbiline-settings-" + std::to_string(getpid()));
        fs::remove_all(dir);
        path = (dir / "orbiline" / "settings.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir);
    }
    void Write(const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Read() {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file read as the game reads it; its warnings, one a line, in *warnings.
    WindowSettings Load(std::vector<std::string>* warnings = nullptr) {
        std::vector<std::string> said;
        WindowSettings s = LoadSettings(path, &said);
        if (warnings) *warnings = said;
        return s;
    }
    // Presses F11 in a window opened on the file: the game's own rewrite.
    void PressF11() {
        SdlDisplay display({0, false, path});
        Window win;
        struct : EventHandler {
            void Form_KeyDown(int) override {}
            void Form_KeyUp(int) override {}
            void Timer_Tick(int) override {}
        } none;
        display.Attach(win, none);
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F11;
        SDL_PushEvent(&e);
        display.PollAll();
    }
    fs::path dir;
    std::string path;
};

WindowSettings With(std::function<void(WindowSettings&)> change) {
    WindowSettings s;
    change(s);
    return s;
}

TEST_F(SettingsFile, RoundTripAndMissingFile) {
    std::vector<std::string> warnings;
    EXPECT_EQ(Load(&warnings), WindowSettings{});
    EXPECT_TRUE(warnings.empty()) << "a missing file is the normal first start";

    std::string error;
    ASSERT_TRUE(SaveSettings(path, {3, true}, &error)) << error;
    EXPECT_EQ(Load(&warnings), (WindowSettings{3, true}));
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(SaveSettings(path, {0, false}, &error)) << error;
    EXPECT_EQ(Load(), (WindowSettings{0, false}));
    // Only the file itself is left: no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
              1);
}

// Every entry is read on its own: one the game cannot take is named with its file and line
// and takes its default, and the rest of the file counts.
TEST_F(SettingsFile, EachEntryOnItsOwnABadOneNamedWithItsLine) {
    const std::string keys = "[keys]\nfire = Space\n";
    const std::vector<std::pair<std::string, std::string>> fire = {{"fire", "Space"}};
    struct Row {
        std::string text;
        WindowSettings want;
        std::vector<int> namedLines;  // the lines the warnings name, in order
    };
    const Row rows[] = {
        {"[game]\nlanguage=fr\n" + keys, With([&](auto& s) { s.keys = fire; }), {2}},
        {"[sound]\nvolume=101\nmute=1\n" + keys, With([&](auto& s) { s.mute = true, s.keys = fire; }), {2}},
        {"[sound]\nvolume=40\nmute=2\n" + keys, With([&](auto& s) { s.volume = 40, s.keys = fire; }), {3}},
        // Entries missing take their defaults, silently.
        {"[window]\nscale=1\n" + keys, With([&](auto& s) { s.scale = 1, s.keys = fire; }), {}},
        {"[sound]\nvolume=30\n", With([](auto& s) { s.volume = 30; }), {}},
        {"[window]\nfit=sharp\nscale=2\n", With([](auto& s) { s.sharpFit = true, s.scale = 2; }), {}},
        {"[window]\nscale=2\nzoom=3\nfullscreen=1\n", {2, true}, {3}},
        // A second section of a name is read on, a second entry named (the first counts).
        {"[window]\nscale=2\n[sound]\nmute=1\n[window]\nfullscreen=1\nscale=4\n",
         With([](auto& s) { s.scale = 2, s.fullscreen = true, s.mute = true; }),
         {7}},
        // Comments after a value, blanks, CR LF and a byte-order mark.
        {"\xEF\xBB\xBF# mine\r\n[window]\r\n  scale = 3   # my scale\r\nfullscreen=1 ; yes\r\n",
         {3, true},
         {}},
        {"[window]\nscale=four\nfullscreen=1\n[game]\nlanguage = en\n",
         With([](auto& s) { s.fullscreen = true, s.language = "en"; }),
         {2}},
        {"scale=4\n[mine]\nanything=1\n[sound]\nmute=1\n", With([](auto& s) { s.mute = true; }), {1, 2}},
        {"[window]\nscale 4\nfullscreen=1\n", {0, true}, {2}},
        {"[board]\nurl=\nname=Ada\n", With([](auto& s) { s.boardName = "Ada"; }), {2}},
        {"[window]\nfullscr", {}, {2}},
        {std::string("\x89PNG\r\n\x1a\n", 8), {}, {1, 2}},
        {"", {}, {}},
    };
    for (const Row& r : rows) {
        Write(r.text);
        std::vector<std::string> warnings;
        EXPECT_EQ(Load(&warnings), r.want) << r.text;
        ASSERT_EQ(warnings.size(), r.namedLines.size()) << r.text << ::testing::PrintToString(warnings);
        for (size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_EQ(warnings[i].rfind(path + ":" + std::to_string(r.namedLines[i]) + ": ", 0), 0u)
                << warnings[i];
            EXPECT_EQ(warnings[i].find('\n'), std::string::npos) << warnings[i];
        }
    }
    // The bytes of the file are quoted, never sent to the terminal as they are.
    Write(std::string("[sound]\nvolume=\x1b[2J\0x\n", 22));
    std::vector<std::string> warnings;
    EXPECT_EQ(Load(&warnings).volume, 100);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\\x1b[2J\\x00x"), std::string::npos) << warnings[0];
}

// The game's rewrite changes its own entries and keeps every other line as the player wrote it.
TEST_F(SettingsFile, ARewriteKeepsEveryLineButTheOneItChanges) {
    const std::string mine =
        "; my settings\n"
        "[keys]\n"
        "fire = Space   # thumb\n"
        "left = A, Left\n"
        "\n"
        "[window]\n"
        "fit = sharp\n"
        "scale = 2\n"
        "fullscreen = 0   # not yet\n"
        "colour = blue\n"
        "[sound]\n"
        "volume=101\n"
        "mute = 0\n";
    Write(mine);
    PressF11();
    std::string want = mine;
    want.replace(want.find("fullscreen = 0   # not yet"), 26, "fullscreen=1");
    EXPECT_EQ(Read(), want);
    // A missing entry goes to the end of its section, a missing section to the end of the file.
    Write("# keys only\n[keys]\nfire = Space\n\n[window]\nscale=2\n\n# end\n");
    PressF11();
    EXPECT_EQ(Read(), "# keys only\n[keys]\nfire = Space\n\n[window]\nscale=2\nfullscreen=1\n\n# end\n");
    Write("[keys]\nfire = Space");
    PressF11();
    EXPECT_EQ(Read(), "[keys]\nfire = Space\n[window]\nfullscreen=1\n");
}

// The game never writes what it would not read back, and reads any file of a sensible size.
TEST_F(SettingsFile, NeverWritesMoreThanItReadsBack) {
    WindowSettings many;
    for (int i = 0; i < 200; ++i)
        many.keys.emplace_back("fire", "Keypad " + std::to_string(i % 10) + ", Space");
    ASSERT_GT(FormatSettings(many).size(), 4096u);
    std::string error;
    ASSERT_TRUE(SaveSettings(path, many, &error)) << error;
    std::vector<std::string> warnings;
    EXPECT_EQ(Load(&warnings), many);
    EXPECT_TRUE(warnings.empty()) << warnings[0];

    // A rewrite that would pass the bound is refused, and the file is left as it was.
    std::string big = "# " + std::string(kMaxSettingsBytes - 20, 'x') + "\n";
    Write(big);
    EXPECT_FALSE(SaveSettings(path, many, &error));
    EXPECT_NE(error.find("settings.ini"), std::string::npos) << error;
    EXPECT_EQ(Read(), big);
    // One the game cannot read is not replaced: its lines would be lost.
    Write(big + big);
    EXPECT_FALSE(SaveSettings(path, {2, true}, &error));
    EXPECT_EQ(Read(), big + big);
}

TEST_F(SettingsFile, SoundAndKeys) {
    // Volume, mute and the player's keys go round the file unchanged.
    const WindowSettings chosen{2, false, "", 35, true, {{"fire", "Space, Z"}, {"dust", "Left Ctrl"}}};
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(SaveSettings(path, chosen, &error)) << error;
    EXPECT_EQ(Load(&warnings), chosen);
    EXPECT_TRUE(warnings.empty());
    // A file of keys alone: the window and the sound keep their defaults.
    Write("[keys]\nfire = Space\n");
    EXPECT_EQ(Load(&warnings), (WindowSettings{0, false, "", 100, false, {{"fire", "Space"}}}));
    EXPECT_TRUE(warnings.empty());
    // Two [keys] sections read as one; an entry without an action is named.
    Write("[keys]\nfire=Z\n= Space\n[keys]\ndust=X\n");
    EXPECT_EQ(Load(&warnings), (WindowSettings{0, false, "", 100, false, {{"fire", "Z"}, {"dust", "X"}}}));
    EXPECT_EQ(warnings.size(), 1u);
}

// The language is set by hand: [game] alone, or beside the window's section in either order;
// it survives the window's next change, and a file without it is written as it always was.
TEST_F(SettingsFile, LanguageByHandAndKeptAcrossChanges) {
    const WindowSettings english{0, false, "en"};
    for (const std::string& text : {std::string("[game]\nlanguage=en\n"),
                                    std::string("[game]\nlanguage = en\n[window]\nscale=0\nfullscreen=0\n"),
                                    FormatSettings({}) + "\n[game]\nlanguage=en\n"}) {
        Write(text);
        std::vector<std::string> warnings;
        EXPECT_EQ(Load(&warnings), english) << text;
        EXPECT_TRUE(warnings.empty()) << text;
    }
    std::string error;
    ASSERT_TRUE(SaveSettings(path, {2, true, "en"}, &error)) << error;
    EXPECT_EQ(Load(), (WindowSettings{2, true, "en"}));
    EXPECT_EQ(FormatSettings({2, true}),
              "# Orbiline's settings; rewritten whenever the player changes them.\n"
              "[window]\nscale=2\nfullscreen=1\n[sound]\nvolume=100\nmute=0\n");
    Write("[game]\nlanguage=ja\n");
    EXPECT_EQ(Load(), (WindowSettings{0, false, "ja"}));
}

// The board of ranked play is set by hand: [board] with url, name or both, alone or beside
// the other sections, kept when the window's next change rewrites the file; an unknown key, an
// empty value or a key given twice is named, and the rest of the file counts.
TEST_F(SettingsFile, BoardByHandAndKeptAcrossChanges) {
    WindowSettings both;
    both.boardUrl = "http://127.0.0.1:8080";
    both.boardName = "Ada L";
    WindowSettings urlOnly;
    urlOnly.boardUrl = "http://127.0.0.1:8080";
    const struct {
        std::string text;
        WindowSettings want;
    } good[] = {
        {"[board]\nurl=http://127.0.0.1:8080\nname = Ada L\n", both},
        {"[board]\nname=Ada L\nurl = http://127.0.0.1:8080\n[game]\nlanguage=ja\n",
         [&] {
             WindowSettings s = both;
             s.language = "ja";
             return s;
         }()},
        {FormatSettings({}) + "[board]\nurl=http://127.0.0.1:8080\n", urlOnly},
    };
    for (const auto& c : good) {
        Write(c.text);
        std::vector<std::string> warnings;
        EXPECT_EQ(Load(&warnings), c.want) << c.text;
        EXPECT_TRUE(warnings.empty()) << c.text;
    }
    for (const char* bad : {"[board]\nurl=\n", "[board]\nurl=a\nurl=b\n", "[board]\nhost=a\n"}) {
        Write(bad);
        std::vector<std::string> warnings;
        Load(&warnings);
        EXPECT_EQ(warnings.size(), 1u) << bad;
    }
    WindowSettings changed = both;
    changed.scale = 3;
    std::string error;
    ASSERT_TRUE(SaveSettings(path, changed, &error)) << error;
    EXPECT_EQ(Load(), changed);
    EXPECT_EQ(FormatSettings({2, true}).find("[board]"), std::string::npos) << "no board, no section";
}

// How fullscreen fits the picture is set by hand: fit alone or beside the window's lines,
// kept when the window's next change rewrites the file; a damaged fit is named and whole used.
TEST_F(SettingsFile, FullscreenFitByHand) {
    WindowSettings sharp;
    sharp.sharpFit = true;
    WindowSettings sharpFullscreen{2, true};
    sharpFullscreen.sharpFit = true;
    struct Row {
        std::string text;
        bool ok;
        WindowSettings want;
    };
    const Row rows[] = {
        {"[window]\nfit=sharp\n", true, sharp},
        {"[window]\nfit = whole\n", true, {}},
        {"[window]\nscale=2\nfit=sharp\nfullscreen=1\n", true, sharpFullscreen},
        {"[game]\nlanguage=en\n[window]\nfit=sharp\n", true,
         [&] {
             WindowSettings s = sharp;
             s.language = "en";
             return s;
         }()},
        {"[window]\nfit=Sharp\n", false, {}},
        {"[window]\nfit=\n", false, {}},
        {"[window]\nfit=2\n", false, {}},
        {"[window]\nfit=sharp\nfit=whole\n", false, sharp},
        {"[sound]\nfit=sharp\n", false, {}},
    };
    for (const Row& r : rows) {
        Write(r.text);
        std::vector<std::string> warnings;
        EXPECT_EQ(Load(&warnings), r.want) << r.text;
        EXPECT_EQ(warnings.empty(), r.ok) << r.text;
    }
    EXPECT_NE(FormatSettings(sharpFullscreen).find("fullscreen=1\nfit=sharp\n"), std::string::npos);
    EXPECT_EQ(FormatSettings({2, true}).find("fit"), std::string::npos) << "the default is not written";

    // F11 rewrites the file with the player's fit still in it.
    Write("[window]\nfit=sharp\n");
    PressF11();
    WindowSettings want = sharp;
    want.fullscreen = true;
    EXPECT_EQ(Load(), want) << Read();
}

TEST_F(SettingsFile, UnwritableFolderLeavesTheOldFileAndSaysWhy) {
    std::string error;
    ASSERT_TRUE(SaveSettings(path, {2, false}, &error)) << error;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(fs::path(path).parent_path(), readOnly);
    // Permission bits do not stop root: then the save is tried as nobody.
    auto save = [&] {
        std::string why;
        return SaveSettings(path, {5, true}, &why) ? std::string("saved") : why;
    };
    const std::string result = geteuid() == 0 ? orbiline::testing::RunAsNobody(save) : save();
    EXPECT_NE(result.find("settings.ini"), std::string::npos) << result;
    fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all);
    EXPECT_EQ(Load(), (WindowSettings{2, false}));
}

TEST_F(SettingsFile, FolderOrFileInTheWay) {
    // Fail for root too: a file where the folder should be, a folder where the file should be.
    fs::create_directories(dir);
    std::ofstream(dir / "orbiline") << "x";
    std::string error;
    EXPECT_FALSE(SaveSettings(path, {2, false}, &error));
    EXPECT_NE(error.find("orbiline"), std::string::npos) << error;

    fs::remove(dir / "orbiline");
    fs::create_directories(fs::path(path) / "inside");
    EXPECT_FALSE(SaveSettings(path, {2, false}, &error));
    EXPECT_NE(error.find("settings.ini"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(fs::path(path) / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
              1)
        << "the temporary is removed";
}

TEST_F(SettingsFile, PathFromTheEnvironment) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/ann", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(SettingsPath(), "/cfg/orbiline/settings.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(SettingsPath(), "/home/ann/.config/orbiline/settings.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsPath(), "/home/ann/.config/orbiline/settings.ini");
    unsetenv("HOME");
    EXPECT_EQ(SettingsPath(), "");
    oldXdg ? setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}

TEST_F(SettingsFile, CommandLineWinsAndIsNotWritten) {
    Write(FormatSettings({3, false}));
    {
        SdlDisplay display({0, false, path});
        EXPECT_EQ(display.Settings(), (WindowSettings{3, false}));
    }
    {
        SdlDisplay display({0, true, path});
        EXPECT_TRUE(display.Fullscreen());
    }
    EXPECT_EQ(Read(), FormatSettings({3, false})) << "opening with options changes nothing on disk";

    // A damaged line: one line on stderr, the rest read, the line kept at the first change.
    Write("[window]\nscale=3\nfullscr");
    ::testing::internal::CaptureStderr();
    SdlDisplay display({0, false, path});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("settings.ini:3: "), std::string::npos) << err;
    EXPECT_EQ(display.Settings(), (WindowSettings{3, false}));
    Window win;
    struct : EventHandler {
        void Form_KeyDown(int) override {}
        void Form_KeyUp(int) override {}
        void Timer_Tick(int) override {}
    } none;
    display.Attach(win, none);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&e);
    display.PollAll();
    EXPECT_TRUE(display.Fullscreen());
    EXPECT_EQ(Read(), "[window]\nscale=3\nfullscr\nfullscreen=1\n");
}

// ---- keys and pads ----

TEST(KeyCombiner, AnySourceHoldsAKeyTheGameSeesOnePressAndOneRelease) {
    KeyCombiner k;
    const KeySource kbLeft{KeySource::kKeyboard, SDLK_LEFT}, padLeft{7, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        stickLeft{7, pad::kStickLeft}, pad2Left{8, SDL_CONTROLLER_BUTTON_DPAD_LEFT};
    EXPECT_TRUE(k.Press(kbLeft, VK_LEFT));
    EXPECT_FALSE(k.Press(padLeft, VK_LEFT));
    EXPECT_FALSE(k.Press(stickLeft, VK_LEFT));
    EXPECT_FALSE(k.Press(pad2Left, VK_LEFT));
    EXPECT_FALSE(k.Press(kbLeft, VK_LEFT)) << "a second press by the same source";
    EXPECT_EQ(k.Release(kbLeft), 0);
    EXPECT_EQ(k.Release(kbLeft), 0) << "released twice";
    EXPECT_EQ(k.ReleaseDevice(7), std::vector<int>{});
    EXPECT_EQ(k.Held(), std::set<int>{VK_LEFT});
    EXPECT_EQ(k.ReleaseDevice(8), std::vector<int>{VK_LEFT});
    EXPECT_TRUE(k.Held().empty());
    EXPECT_EQ(k.Release({KeySource::kKeyboard, SDLK_z}), 0) << "never pressed";
}

TEST(PadMapping, ButtonsAndStick) {
    struct Case {
        int button, vk;
    };
    for (const Case& c :
         {Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT}, Case{SDL_CONTROLLER_BUTTON_DPAD_UP, VK_UP},
          Case{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT}, Case{SDL_CONTROLLER_BUTTON_DPAD_DOWN, VK_DOWN},
          Case{SDL_CONTROLLER_BUTTON_A, VK_Z}, Case{SDL_CONTROLLER_BUTTON_B, VK_X},
          Case{SDL_CONTROLLER_BUTTON_X, VK_C}, Case{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, VK_C},
          Case{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, VK_C}, Case{SDL_CONTROLLER_BUTTON_Y, 0},
          Case{SDL_CONTROLLER_BUTTON_BACK, 0}, Case{SDL_CONTROLLER_BUTTON_START, 0},
          Case{SDL_CONTROLLER_BUTTON_GUIDE, 0}}) {
        EXPECT_EQ(pad::ButtonKey(c.button), c.vk)
            << SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(c.button));
    }
    for (auto [value, dir] : {std::pair{0, 0},
                              {pad::kDeadZone - 1, 0},
                              {-pad::kDeadZone + 1, 0},
                              {pad::kDeadZone, 1},
                              {32767, 1},
                              {-pad::kDeadZone, -1},
                              {-32768, -1}}) {
        EXPECT_EQ(pad::StickDirection(value), dir) << value;
    }
}

struct Recorder : EventHandler {
    std::vector<std::string> log;
    std::vector<int> ticks;
    static std::string Name(int vk) {
        switch (vk) {
            case VK_LEFT: return "Left";
            case VK_RIGHT: return "Right";
            case VK_UP: return "Up";
            case VK_DOWN: return "Down";
            default: return std::string(1, static_cast<char>(vk));
        }
    }
    void Form_KeyDown(int k) override { log.push_back("+" + Name(k)); }
    void Form_KeyUp(int k) override { log.push_back("-" + Name(k)); }
    void Timer_Tick(int i) override { ticks.push_back(i); }
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

// A pad as SDL's virtual joystick: every standard button and axis, in SDL's order.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index_, 0) << SDL_GetError();
        joy_ = SDL_JoystickOpen(index_);
        EXPECT_NE(joy_, nullptr) << SDL_GetError();
    }
    ~VirtualPad() { Unplug(); }
    void Unplug() {
        if (!joy_) return;
        const int id = SDL_JoystickInstanceID(joy_);
        SDL_JoystickClose(joy_);
        joy_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    void Button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joy_, b, down ? 1 : 0);
    }
    void Axis(SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(joy_, a, static_cast<Sint16>(value));
    }

private:
    int index_ = -1;
    SDL_Joystick* joy_ = nullptr;
};

class ComfortTest : public ::testing::Test {
protected:
    void SetUp() override {
        t1.TimeSource = &display;
        win.Timers.push_back(&t1);
        display.Attach(win, rec);
        // Pads open as Run opens them once the window is up.
        display.OpenPads();
        display.PollAll();  // nothing left from earlier tests
        rec.Take();
    }
    void Key(SDL_Keycode key, bool down, bool repeat = false, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    void Focus(uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    // One frame's pump in play; the pads' changes are read on the way.
    void Frame() { display.DoEvents(); }
    // After `ms`, from another thread, pushes what `push` pushes (SDL's event queue is thread-safe).
    std::thread Later(int ms, std::function<void()> push) {
        return std::thread([ms, push] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            push();
        });
    }

    SdlDisplay display;
    Window win;
    Recorder rec;
    Timer t1{1};
};

TEST_F(ComfortTest, PadsAndKeyboardCombined) {
    VirtualPad pad;
    Frame();  // plugged in: opened
    struct Step {
        std::function<void()> act;
        std::vector<std::string> want;
        const char* what;
    };
    VirtualPad* p = &pad;
    const std::vector<Step> steps = {
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_A, true); }, {"+Z"}, "South is Z"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_A, false); }, {"-Z"}, "and lets go"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_B, true); }, {"+X"}, "East is X"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_B, false); }, {"-X"}, ""},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_X, true); }, {"+C"}, "West is C"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true); }, {}, "a shoulder too: still one C"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_X, false); }, {}, "the shoulder still holds C"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false); }, {"-C"}, ""},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true); }, {"+C"}, "right shoulder"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false); }, {"-C"}, ""},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_Y, true); }, {}, "North means nothing"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_Y, false); }, {}, ""},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }, {"+Up"}, "D-pad"},
        {[&] { p->Axis(SDL_CONTROLLER_AXIS_LEFTY, -30000); }, {}, "stick up while the D-pad holds Up"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); }, {}, "the stick still holds Up"},
        {[&] { p->Axis(SDL_CONTROLLER_AXIS_LEFTY, 30000); }, {"-Up", "+Down"}, "stick flipped down"},
        {[&] { p->Axis(SDL_CONTROLLER_AXIS_LEFTY, 3000); }, {"-Down"}, "back in the dead zone"},
        {[&] { p->Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000); }, {"+Left"}, "stick left"},
        {[&] { Key(SDLK_LEFT, true); }, {}, "the keyboard's Left too: no second press"},
        {[&] { p->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0); }, {}, "the keyboard still holds Left"},
        {[&] { Key(SDLK_LEFT, true, true); }, {"+Left"}, "auto-repeat goes through as before"},
        {[&] { Key(SDLK_LEFT, false); }, {"-Left"}, "the last holder lets go"},
        {[&] { Key(SDLK_RIGHT, true); }, {"+Right"}, ""},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }, {}, ""},
        {[&] { Key(SDLK_RIGHT, false); }, {}, "the pad still holds Right"},
        {[&] { p->Button(SDL_CONTROLLER_BUTTON_A, true); }, {"+Z"}, ""},
        {[&] { p->Unplug(); }, {"-Z", "-Right"}, "unplugging releases what the pad held"},
    };
    for (const Step& s : steps) {
        s.act();
        Frame();
        EXPECT_EQ(rec.Take(), s.want) << s.what;
    }
}

TEST_F(ComfortTest, SeveralPadsPluggedAtAnyTime) {
    auto a = std::make_unique<VirtualPad>();
    Frame();
    a->Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    auto b = std::make_unique<VirtualPad>();  // plugged in mid-game
    Frame();
    b->Button(SDL_CONTROLLER_BUTTON_A, true);
    b->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Frame();
    a.reset();  // Z still held by the second pad
    Frame();
    b->Button(SDL_CONTROLLER_BUTTON_A, false);
    Frame();
    b.reset();
    Frame();
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"+Z", "+Left", "-Z", "-Left"}));
}

TEST_F(ComfortTest, StartIsZOnTheTitle) {
    VirtualPad pad;
    display.PollAll();  // the idle loop: the title
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    display.PollAll();
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    display.PollAll();
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"+Z", "-Z"}));
    // On the title P is an ordinary key and nothing pauses.
    Key(SDLK_p, true);
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    display.PollAll();
    EXPECT_FALSE(display.Paused());
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"+P"}));
}

TEST_F(ComfortTest, PauseStopsEverythingAndResumesWithTheKeyChanges) {
    for (SDL_Keycode pauseKey : {SDLK_p, SDLK_PAUSE, SDLK_ESCAPE}) {
        SCOPED_TRACE(SDL_GetKeyName(pauseKey));
        t1.Interval = 50;
        t1.SetEnabled(true);
        Key(SDLK_LEFT, true);
        Key(SDLK_z, true);
        Frame();
        EXPECT_EQ(rec.Take(), (std::vector<std::string>{"+Left", "+Z"}));
        rec.ticks.clear();

        Key(pauseKey, true);
        Key(pauseKey, false);
        std::thread other = Later(400, [&] {
            Key(SDLK_z, false);  // let go during the pause: a release on resume
            Key(SDLK_x, true);   // newly held: a press
            Key(SDLK_c, true);   // held and let go again: nothing
            Key(SDLK_c, false);
            Key(SDLK_LEFT, false);  // let go and taken again: nothing
            Key(SDLK_LEFT, true);
            Key(SDLK_LEFT, true, true);  // auto-repeat while paused: nothing
        });
        std::thread resume = Later(1000, [&] { Key(pauseKey, true); });
        const auto t0 = std::chrono::steady_clock::now();
        Frame();
        const auto took = std::chrono::steady_clock::now() - t0;
        other.join();
        resume.join();
        EXPECT_GE(took, std::chrono::milliseconds(990)) << "the pump waits while paused";
        EXPECT_FALSE(display.Paused());
        EXPECT_TRUE(rec.ticks.empty()) << "no timer ticks during a pause";
        EXPECT_EQ(rec.Take(), (std::vector<std::string>{"-Z", "+X"}));
        // The timer's schedule moved on by the pause: not overdue after a paused second.
        EXPECT_GT(t1.LastTick + t1.Interval, display.NowMs() - 5);
        Key(SDLK_x, false);
        Key(SDLK_LEFT, false);
        Key(pauseKey, false);
        Frame();
        rec.Take();
        t1.SetEnabled(false);
    }
}

TEST_F(ComfortTest, FocusLossPausesAndOnlyAPauseKeyResumes) {
    VirtualPad pad;
    Frame();
    Key(SDLK_UP, true);
    Frame();
    rec.Take();
    // Switching windows: SDL lets go of the keys as the focus leaves.
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    Key(SDLK_UP, false);
    std::thread back = Later(200, [&] { Focus(SDL_WINDOWEVENT_FOCUS_GAINED); });
    std::thread start = Later(600, [&] {
        pad.Button(SDL_CONTROLLER_BUTTON_START, true);  // the pad's Start resumes
        SDL_Event e{};
        e.type = SDL_USEREVENT;  // wakes the wait so the pad is read
        SDL_PushEvent(&e);
    });
    const auto t0 = std::chrono::steady_clock::now();
    Frame();
    const auto took = std::chrono::steady_clock::now() - t0;
    back.join();
    start.join();
    EXPECT_GE(took, std::chrono::milliseconds(590)) << "regaining the focus did not resume";
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"-Up"}));
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    Frame();
    EXPECT_FALSE(display.Paused());
    EXPECT_TRUE(rec.Take().empty()) << "Start is not a game key in play";
}

using ComfortDeathTest = ComfortTest;

// Esc and Q on the title end the game as closing the window does; once play has begun they
// are the game's keys (Esc pauses, Q is passed on).
TEST_F(ComfortDeathTest, EscAndQLeaveTheTitleOnly) {
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_q}) {
        EXPECT_EXIT(
            {
                Key(key, true);
                display.PollAll();
                std::fprintf(stderr, "still running\n");
                std::exit(7);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
    Frame();
    Key(SDLK_q, true);
    Key(SDLK_q, false);
    Frame();
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"+Q", "-Q"}));
}

TEST_F(ComfortDeathTest, ClosingThePausedWindowEndsAtOnce) {
    EXPECT_EXIT(
        {
            Key(SDLK_p, true);
            std::thread close = Later(300, [] {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            });
            close.detach();
            Frame();
            std::fprintf(stderr, "still running\n");
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// The keys of the player's choosing drive the title menu and play alike: Space fires (and
// starts), S moves down, Z does nothing; a bad name is said once and changes nothing.
TEST_F(SettingsFile, ChosenKeysDriveTheTitleMenu) {
    Write("[keys]\nfire = Space\ndown = S\ndust = Banana\n");
    ::testing::internal::CaptureStderr();
    SdlDisplay display({0, false, path});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("dust: no key is called \"Banana\""), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    Window win;
    Recorder rec;
    display.Attach(win, rec);
    display.PollAll();
    rec.Take();
    for (SDL_Keycode key : {SDLK_s, SDLK_z, SDLK_SPACE, SDLK_x}) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.sym = key;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        }
    }
    display.PollAll();
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"+Down", "-Down", "+Z", "-Z", "+X", "-X"}));
}

}  // namespace
}  // namespace orbiline
