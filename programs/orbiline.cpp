// The game: the real window, start-up, then events until the game or the user ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/sdl/sdl_display.hpp"
#include "shell/form1.hpp"

namespace {

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "orbiline: %s\nusage: orbiline [--scale N] [--fullscreen]\n", why);
    std::exit(2);
}

int ParseScale(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end || n < 1 || n > 100) Usage("--scale wants a whole number from 1 to 100");
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
    orbiline::WindowOptions options;
    options.settingsPath = orbiline::SettingsPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--scale") {
            if (i + 1 == argc) Usage("--scale wants a number");
            options.scale = ParseScale(argv[++i]);
        } else if (arg.rfind("--scale=", 0) == 0) {
            options.scale = ParseScale(argv[i] + 8);
        } else {
            Usage(("unknown option " + arg).c_str());
        }
    }
    auto display = std::make_unique<orbiline::SdlDisplay>(options);
    auto form = std::make_unique<orbiline::Form1>(*display);
    form->Form_Load();  // start-up runs before the window is shown
    display->Run();
}
