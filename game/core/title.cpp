// Title menu, start of play, title animation and focus keeping.
#include "game/core/form1.hpp"

namespace orbiline {

// ENDLESS doubles as the cursor position, which is the lower entry when true, 40 pixels below. The
// move is ignored while locked, while the cursor is hidden, or when the cursor is already there.
void Form1::CursorDown() {
    if (menuLocked_) return;
    if (Shape1.Visible && !gs.ENDLESS) {
        Shape1.Top += 40;
        gs.ENDLESS = true;
    }
}

void Form1::CursorUp() {
    if (menuLocked_) return;
    if (Shape1.Visible && gs.ENDLESS) {
        Shape1.Top -= 40;
        gs.ENDLESS = false;
    }
}

// Hiding the cursor makes this run only once: later Z, Up and Down presses find Shape1 hidden.
// Enabling Timer1 starts the stage loop.
void Form1::StartPlay() {
    if (!Shape1.Visible) return;
    Shape1.Visible = false;
    Picture3.Visible = false;
    Timer1.SetEnabled(true);
    Label11.SetCaption(gs.ENDLESS ? "ENDLESS" : "NORMAL");
    Label11.SetAutoSize(true);
    Label11.Visible = true;
}

// TITLESTEP cycles 0, 1, 2: step 0 loads title.gif, step 1 loads title2.gif, and step 2 keeps
// title2.gif for one more tick. The counter still advances after play starts, but nothing is
// loaded.
void Form1::Timer4_Timer() {
    gs.TITLESTEP = static_cast<uint8_t>(gs.TITLESTEP + 1);
    if (gs.TITLESTEP >= 3) gs.TITLESTEP = 0;
    if (!(Picture3.Visible && Picture4.Visible)) return;
    const char* name = gs.TITLESTEP == 0 ? "title.gif" : gs.TITLESTEP == 1 ? "title2.gif" : nullptr;
    if (!name) return;
    // A reload that fails keeps the picture already shown.
    std::string error;
    if (auto picture = display.LoadPicture(AppFile(name), &error)) Picture4.SetPicture(picture);
}

// Each tick returns keyboard focus to the window.
void Form1::Timer3_Timer() { display.SetFocusToWindow(); }

}  // namespace orbiline
