// The game in a web page: the pictures the page fetched, the save folder the browser
// keeps, then events until the game ends (the page then starts afresh).
#include <memory>

#include "platform/web/page.hpp"
#include "platform/web/web_display.hpp"
#include "shell/form1.hpp"

int main() {
    orb_store_open("/save");
    auto display = std::make_unique<orbiline::WebDisplay>("/game", "/save");
    auto form = std::make_unique<orbiline::Form1>(*display);
    form->Form_Load();  // start-up runs before the game is shown
    display->Run();
}
