// Key handlers: held-key flags, and the title menu while the cursor is shown.
#include "game/core/form1.hpp"

namespace orbiline {

// Up and Down also move the title cursor, and Z also tries to start play. Both do nothing once the
// cursor is hidden.
void Form1::Form_KeyDown(int keyCode) {
    switch (keyCode) {
        case VK_LEFT: gs.LEFTKEY = true; break;
        case VK_UP:
            gs.UPKEY = true;
            CursorUp();
            break;
        case VK_RIGHT: gs.RIGHTKEY = true; break;
        case VK_DOWN:
            gs.DOWNKEY = true;
            CursorDown();
            break;
        case VK_Z:
            gs.ZKEY = true;
            StartPlay();
            break;
        case VK_X:
            // X registers only while the stage loop's timer is enabled; after the hand-over it is
            // ignored.
            if (Timer1.Enabled()) gs.XKEY = true;
            break;
        case VK_C:
            // The shield comes up only with energy left; releasing C always drops it.
            if (gs.ENERGY > 0) gs.SHIELD = true;
            break;
        default: break;
    }
}

// Releases clear the held flags unconditionally, whatever the game phase.
void Form1::Form_KeyUp(int keyCode) {
    switch (keyCode) {
        case VK_LEFT: gs.LEFTKEY = false; break;
        case VK_UP: gs.UPKEY = false; break;
        case VK_RIGHT: gs.RIGHTKEY = false; break;
        case VK_DOWN: gs.DOWNKEY = false; break;
        case VK_Z: gs.ZKEY = false; break;
        case VK_X: gs.XKEY = false; break;
        case VK_C: gs.SHIELD = false; break;
        default: break;
    }
}

}  // namespace orbiline
