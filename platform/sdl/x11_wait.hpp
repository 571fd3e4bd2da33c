// The title's idle wait on X11: sleeps on the X connection itself until the next timer
// is due, and lets SDL read events only when there are some (or now and then, so a pad
// plugged in is still noticed). SDL's own wait reads the connection twice and looks for
// pads on every wake, a hundred times a second on the title.
#pragma once
#include <cstdint>
#include <memory>

struct SDL_Window;

namespace orbiline {

namespace idle {
// How often SDL is pumped while nothing arrives: pads plugged in show up this late at most.
constexpr int64_t kPumpEveryMs = 100;
// How long the wait may block: until the next timer is due (-1: none), but not past
// the next pump.
int BlockMs(int64_t timerDueInMs, int64_t msSincePump);
bool MustPump(bool readable, bool alreadyQueued, int64_t msSincePump);
}  // namespace idle

// On X: a window destroyed under us (by another client, or before a message SDL sent it
// on a connection of its own reached the server) is a close (SDL_QUIT once, while SDL's
// events run), not Xlib's default end of the process with status 1. Call it before SDL
// starts its video: SDL puts back the handler it found when it quits.
void GuardAgainstWindowGone();
// The window was destroyed under us. It is then never taken down: SDL's teardown of a window
// the server no longer has waits for ever for news of it. The process ends, and the server
// lets go of what remains with its connection.
bool WindowGone();

class X11Wait {
public:
    // Null when the window is not on an X server (Wayland, the dummy driver). On X it also
    // turns the window's destruction by another client into a close (SDL_QUIT).
    static std::unique_ptr<X11Wait> For(SDL_Window* window);
    ~X11Wait();

    // Sleeps until the X connection can be read, Xlib holds events already read, or
    // `timerDueInMs` (-1: no timer) or the next pump is due; pumps SDL when it must.
    // Events then wait in SDL's queue.
    void Wait(int64_t timerDueInMs);
    // Everything asked of the server so far has been sent (a present ends by waiting for
    // the server): the next wait need not flush.
    void Sent() { unsent_ = false; }
    // Waits for the server to answer everything asked so far, errors included.
    void Settle();

private:
    explicit X11Wait(void* display) : display_(display) {}
    void* display_;  // the Xlib Display
    uint64_t lastPump_ = 0;
    // Requests may wait in Xlib's buffer (after a pump and the events it brought). Xlib's
    // flush also reads the connection, so it is done only then.
    bool unsent_ = true;
};

}  // namespace orbiline
