// The SDL display's event handling without a screen (SDL's dummy video driver): key
// codes, auto-repeat, timer delivery and re-entry, close, message boxes, the folder.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "game/scores/save_hold.hpp"
#include "platform/sdl/sdl_display.hpp"

namespace orbiline {
namespace {

struct Recorder : EventHandler {
    std::vector<int> downs, ups, ticks;
    std::function<void(int)> onTick;
    void Form_KeyDown(int k) override { downs.push_back(k); }
    void Form_KeyUp(int k) override { ups.push_back(k); }
    void Timer_Tick(int i) override {
        ticks.push_back(i);
        if (onTick) onTick(i);
    }
};

class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Timer* t : {&t1, &t2}) {
            t->TimeSource = &display;
            win.Timers.push_back(t);
        }
        display.Attach(win, rec);
    }
    void PushKey(uint32_t type, SDL_Keycode key, bool repeat = false, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    SdlDisplay display;
    Window win;
    Recorder rec;
    Timer t1{1}, t2{2};
};

TEST(SdlKeys, VirtualKeyCodes) {
    struct Case {
        SDL_Keycode key;
        int vk;
    };
    for (const Case& c :
         {Case{SDLK_LEFT, VK_LEFT}, Case{SDLK_UP, VK_UP}, Case{SDLK_RIGHT, VK_RIGHT},
          Case{SDLK_DOWN, VK_DOWN}, Case{SDLK_z, VK_Z}, Case{SDLK_x, VK_X}, Case{SDLK_c, VK_C},
          Case{SDLK_a, 'A'}, Case{SDLK_0, '0'}, Case{SDLK_F1, 0}, Case{SDLK_KP_8, 0}}) {
        EXPECT_EQ(SdlDisplay::VirtualKeyOf(c.key), c.vk) << SDL_GetKeyName(c.key);
    }
}

TEST_F(SdlDisplayTest, KeysWithShiftAndAutoRepeat) {
    PushKey(SDL_KEYDOWN, SDLK_z, false, KMOD_LSHIFT);  // Shift+Z is Z
    PushKey(SDL_KEYDOWN, SDLK_LEFT);
    PushKey(SDL_KEYDOWN, SDLK_LEFT, true);  // auto-repeat: another key-down
    PushKey(SDL_KEYDOWN, SDLK_F5);          // not a key the game knows: not passed on
    PushKey(SDL_KEYUP, SDLK_LEFT);
    PushKey(SDL_KEYUP, SDLK_z);
    display.DoEvents();
    EXPECT_EQ(rec.downs, (std::vector<int>{VK_Z, VK_LEFT, VK_LEFT}));
    EXPECT_EQ(rec.ups, (std::vector<int>{VK_LEFT, VK_Z}));
}

TEST_F(SdlDisplayTest, DueTimersTickOnceAndNeverReenter) {
    t1.Interval = 50;
    t2.Interval = 10;
    t1.SetEnabled(true);
    t2.SetEnabled(true);
    display.DoEvents();
    EXPECT_TRUE(rec.ticks.empty()) << "nothing is due right after enabling";

    // Both overdue by many intervals: one tick each per pump, not a burst.
    t1.LastTick -= 500;
    t2.LastTick -= 500;
    display.DoEvents();
    EXPECT_EQ(rec.ticks, (std::vector<int>{1, 2}));
    rec.ticks.clear();
    display.DoEvents();
    EXPECT_TRUE(rec.ticks.empty());

    // A handler that pumps (like the stage loop) gets the other timer's ticks, never its own.
    int depth = 0, maxDepth = 0;
    rec.onTick = [&](int i) {
        if (i != 1) return;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        for (int k = 0; k < 3; ++k) {
            t1.LastTick -= 1000;
            t2.LastTick -= 1000;
            display.DoEvents();
        }
        --depth;
    };
    t1.LastTick -= 1000;
    display.DoEvents();
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(rec.ticks, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_FALSE(t1.Running);

    // Disabled timers never tick.
    rec.ticks.clear();
    rec.onTick = nullptr;
    t1.SetEnabled(false);
    t1.LastTick -= 1000;
    t2.LastTick -= 1000;
    display.DoEvents();
    EXPECT_EQ(rec.ticks, (std::vector<int>{2}));
}

using SdlDisplayDeathTest = SdlDisplayTest;

TEST_F(SdlDisplayDeathTest, ClosingTheWindowEndsAtOnceWithStatusZero) {
    EXPECT_EXIT(
        {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            PushKey(SDL_KEYDOWN, SDLK_z);
            display.DoEvents();
            std::fprintf(stderr, "still running\n");
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(display.End(3), ::testing::ExitedWithCode(3), "");
}

TEST_F(SdlDisplayTest, MessageBoxWithoutAScreenGoesToStderr) {
    ::testing::internal::CaptureStderr();
    display.MsgBox("Cannot load the picture");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Cannot load the picture"), std::string::npos) << err;
}

TEST_F(SdlDisplayTest, FolderAndClock) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(display.AppPath(),
              std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path().string());
    EXPECT_NE(display.AppPath().back(), '/');

    const int64_t t0 = display.NowMs();
    display.Sleep(20);
    EXPECT_GE(display.NowMs() - t0, 20);
}

}  // namespace
}  // namespace orbiline

// Termination signals end the process at once (status 0) even inside a sleep such as the
// 2-second hand-over; during a held save the signal waits for the save to finish.
namespace {

// Runs `body` in a child that has a display and signals it once `body` has called the
// `ready` it is given (a slow start-up, under the sanitizers, must not win the race), then
// returns the child's wait status and how long it lived after the signal.
std::pair<int, double> RunAndSignal(int sig,
                                    const std::function<void(const std::function<void()>& ready)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, 0};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        orbiline::SdlDisplay display;
        body([&] {
            const char byte = 1;
            if (write(fds[1], &byte, 1) != 1) _exit(43);
        });
        _exit(42);
    }
    close(fds[1]);
    char byte = 0;
    const bool ready = read(fds[0], &byte, 1) == 1;
    close(fds[0]);
    if (!ready) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {status, 0};
    }
    usleep(100 * 1000);
    const auto start = std::chrono::steady_clock::now();
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    return {status, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

}  // namespace

TEST(SdlDisplaySignals, EndAHandOverSleepPromptlyWithStatusZero) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        auto [status, seconds] = RunAndSignal(sig, [](const auto& ready) {
            ready();
            SDL_Delay(2000);
        });
        ASSERT_TRUE(WIFEXITED(status)) << sig;
        EXPECT_EQ(WEXITSTATUS(status), 0) << sig;
        EXPECT_LT(seconds, 0.5) << sig;
    }
}

TEST(SdlDisplaySignals, WaitForASaveUnderWay) {
    const std::filesystem::path marker =
        std::filesystem::temp_directory_path() / ("orbiline-save-" + std::to_string(getpid()));
    std::filesystem::remove(marker);
    auto [status, seconds] = RunAndSignal(SIGTERM, [&](const auto& ready) {
        {
            orbiline::TerminationHold hold;
            ready();
            SDL_Delay(400);  // the signal arrives a quarter of the way in
            std::FILE* f = std::fopen(marker.c_str(), "w");
            std::fputs("saved", f);
            std::fclose(f);
        }
        std::FILE* f = std::fopen(marker.c_str(), "a");  // after the save: never reached
        std::fputs(" and more", f);
        std::fclose(f);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(marker);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "saved");
    std::filesystem::remove(marker);
}
