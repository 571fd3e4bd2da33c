// The game in a web page: the pictures the page fetched, the save folder the browser
// keeps, then events until the game ends (the page then starts afresh).
#include <sys/stat.h>

#include <memory>

#include "platform/web/page.hpp"
#include "platform/web/web_display.hpp"
#include "shell/form1.hpp"

int main() {
    // The browser's file system starts by letting no one read what is made: files get the
    // modes they get on the desktop.
    umask(022);
    orb_store_open("/save");
    auto display = std::make_unique<orbiline::WebDisplay>("/game", "/save");
    auto form = std::make_unique<orbiline::Form1>(*display);
    form->Form_Load();  // start-up runs before the game is shown
    display->Run();
}
