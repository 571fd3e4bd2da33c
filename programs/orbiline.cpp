// The game: the real window, start-up, then events until the game or the user ends it.
#include <memory>

#include "platform/sdl/sdl_display.hpp"
#include "shell/form1.hpp"

int main() {
    auto display = std::make_unique<orbiline::SdlDisplay>();
    auto form = std::make_unique<orbiline::Form1>(*display);
    form->Form_Load();  // start-up runs before the window is shown
    display->Run();
}
